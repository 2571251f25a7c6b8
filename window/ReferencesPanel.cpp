/*
 * Lists the map lines that refer to the selected node, with the first reference in each one
 * highlighted. ShowNode turns the node into patterns, the model keeps the numbers of the matching
 * lines, and the delegate asks it for the text and the highlight through item roles. The model
 * points at the map instead of copying it: the map must outlive its use here, and ShowNode must
 * run again after a change for the line numbers to match.
 */
#include "window/ReferencesPanel.h"

#include "model/DeviceTree.h"
#include "model/MapDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>

// On return start is the reference's position in the returned text, not in the line. With 500
// characters, start 200 and shown 100, the cut begins at 160 and start becomes 40, then 41 for the
// leading ellipsis.
QString CutAround(const QString &line, qsizetype &start, qsizetype shown)
{
    if (line.size() <= shown)
        return line;
    // Keeps up to 40 characters before the reference. The upper bound keeps the cut full near the
    // line's end: start 490 of 500 with shown 100 cuts from 400, not 450.
    const qsizetype from =
        std::clamp<qsizetype>(start - 40, 0, std::max<qsizetype>(0, line.size() - shown));
    QString cut = line.mid(from, shown);
    start -= from;
    if (from > 0) {
        cut.prepend(u'…');
        start += 1;
    }
    if (from + shown < line.size())
        cut.append(u'…');
    return cut;
}

void TReferencesModel::Show(const TMapDocument *map, TReferencePatterns patterns)
{
    beginResetModel();
    FMap = map;
    FPatterns = std::move(patterns);
    // The lines are counted from 0; LineNumberRole and the shown text add 1.
    FLines = map && !FPatterns.empty() ? ReferenceLines(*map, FPatterns) : std::vector<int>();
    endResetModel();
}

int TReferencesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FLines.size());
}

QVariant TReferencesModel::data(const QModelIndex &index, int role) const
{
    // A load may change the map before the panel is told: lines past its end show nothing.
    if (!index.isValid() || !FMap || size_t(index.row()) >= FLines.size() ||
        FLines[size_t(index.row())] >= FMap->Count())
        return {};
    const int line = FLines[size_t(index.row())];
    if (role == LineNumberRole)
        return line + 1;
    if (role != Qt::DisplayRole && role != HighlightRole && role != LineTextRole &&
        role != Qt::ToolTipRole)
        return {};
    const QString text = FMap->Line(line);
    if (role == LineTextRole)
        return text;
    // The runs are searched in the whole line, so start is valid for the shown text only after
    // CutAround has shifted it.
    const auto runs = ReferenceRuns(text, FPatterns);
    qsizetype start = runs.isEmpty() ? 0 : runs.first().first;
    const qsizetype length = runs.isEmpty() ? 0 : runs.first().second;

    // A long line is cut so that its first reference stays in view.
    const QString shown = CutAround(text, start, ShownCharacters);
    const QString number = QString::number(line + 1) + QStringLiteral(": ");
    if (role == Qt::ToolTipRole)
        return text.size() > ShownCharacters ? text.left(2000) : QVariant();
    // A point carries two numbers: x is the start within the shown text, number prefix included,
    // and y is the length. For "12: " and start 41 that is 45. A line without runs gets length 0,
    // which marks nothing.
    if (role == HighlightRole)
        return QPoint(int(number.size() + start), int(length));
    return number + shown;
}

void TReferenceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style draws the background and the selection only; the text is drawn below, as the style
    // cannot mark a part of it.
    item.text.clear();
    const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QPoint highlight = index.data(TReferencesModel::HighlightRole).toPoint();
    QTextCharFormat marked;
    marked.setFontWeight(QFont::Bold);
    marked.setBackground(QColor(255, 230, 140));
    marked.setForeground(QColor(Qt::black));
    QTextLayout layout(text, item.font);
    layout.setFormats({{highlight.x(), highlight.y(), marked}});
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
    // The painter is shared with the other items, so the clip and the pen must not outlast this
    // one.
    painter->save();
    painter->setClipRect(area);
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    if (line.isValid())
        layout.draw(painter,
                    QPointF(area.left() + 2, area.top() + (area.height() - line.height()) / 2));
    painter->restore();
}

TReferencesPanel::TReferencesPanel(QWidget *parent)
    : QWidget(parent), FHeading(new QLabel(QStringLiteral("Ссылки"), this)),
      FList(new QListView(this))
{
    FList->setObjectName(QStringLiteral("ReferencesList"));
    FHeading->setObjectName(QStringLiteral("ReferencesHeading"));
    FList->setModel(&FModel);
    // The view does not own its delegate; the parent is what deletes it.
    FList->setItemDelegate(new TReferenceDelegate(FList));
    FList->setUniformItemSizes(true);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sees the keys before the list does, whose own copy would take the shown text,
    // possibly cut.
    FList->installEventFilter(this);
    connect(FList, &QListView::doubleClicked, this, &TReferencesPanel::CopyLine);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FHeading);
    layout->addWidget(FList);
}

void TReferencesPanel::ShowNode(const TMapDocument &map, const TDeviceNode *node)
{
    if (!node || node->Level() == 0) {
        FModel.Show(nullptr, {});
        FHeading->setText(QStringLiteral("Ссылки"));
        return;
    }
    FModel.Show(&map, NodePatterns(map, *node));
    // Counted after Show, so the number is that of the new node.
    FHeading->setText(QStringLiteral("Ссылок на карте: %1").arg(FModel.rowCount()));
}

bool TReferencesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelectedLines();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter copies the current line's full text without its number, as a double click
            // does; Ctrl+C adds the numbers.
            CopyLine(FList->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TReferencesPanel::CopyLine(const QModelIndex &index) const
{
    if (index.isValid())
        QApplication::clipboard()->setText(index.data(TReferencesModel::LineTextRole).toString());
}

void TReferencesPanel::CopySelectedLines() const
{
    QModelIndexList rows = FList->selectionModel()->selectedIndexes();
    // The selection model does not promise row order, so the rows are sorted to copy them in map
    // order.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex &row : rows)
        lines.append(row.data(TReferencesModel::LineNumberRole).toString() + QStringLiteral(": ") +
                     row.data(TReferencesModel::LineTextRole).toString());
    // With nothing selected the clipboard keeps what it holds.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
}
