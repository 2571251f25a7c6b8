#pragma once

#include "workflows/References.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>
#include <vector>

class QLabel;
class QListView;
class TDeviceNode;
class TMapDocument;

// A long line cut to about `shown` characters so that the part from `start` stays in view, with
// "…" where it was cut; `start` is moved to where that part now begins.
QString CutAround(const QString &line, qsizetype &start, qsizetype shown);

// The map lines that refer to a node, one row each, read from the map only when shown: no copy of
// the map is held, so a server named on hundreds of thousands of lines fills it at once.
class TReferencesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Where the reference stands in the shown text, as QPoint(start, length).
    static constexpr int HighlightRole = Qt::UserRole + 1;
    // The whole line, as the map holds it, and its number (from 1).
    static constexpr int LineTextRole = Qt::UserRole + 2;
    static constexpr int LineNumberRole = Qt::UserRole + 3;
    // Longer lines are shown cut around their first reference.
    static constexpr qsizetype ShownCharacters = 160;

    using QAbstractListModel::QAbstractListModel;

    // The lines of the map that hold the patterns' old texts; none for an empty list.
    void Show(const TMapDocument *map, TReferencePatterns patterns);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const TMapDocument *FMap = nullptr;
    TReferencePatterns FPatterns;
    std::vector<int> FLines;
};

// Paints a row's reference highlighted.
class TReferenceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// "Ссылки": the heading with the count and the list of the selected node's references. A
// double-click or Enter copies the line; Ctrl+C copies the selected lines with their numbers.
class TReferencesPanel : public QWidget {
    Q_OBJECT
public:
    explicit TReferencesPanel(QWidget *parent = nullptr);

    // Shows the lines a rename of the node would change; nothing for none or the protocol node.
    void ShowNode(const TMapDocument &map, const TDeviceNode *node);

    QLabel *Heading() const { return FHeading; }
    QListView *List() const { return FList; }
    TReferencesModel *Model() { return &FModel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CopyLine(const QModelIndex &index) const;
    void CopySelectedLines() const;

    QLabel *FHeading;
    QListView *FList;
    TReferencesModel FModel;
};
