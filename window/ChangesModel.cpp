/*
 * Lays the edits' changes out as one flat list of rows and finds the text of a row when asked. The
 * constructor walks the edits once, giving each a group with a known first row and adding up the
 * counts. A request from the view goes through data to Text, which finds the group and then tells
 * heading, map line and configuration entry apart by the offset within it.
 */
#include "window/ChangesModel.h"

#include "workflows/EditingState.h"

#include <QFont>
#include <algorithm>

TChangesModel::TChangesModel(const TEditingState &state, const std::vector<const TEdit *> &edits,
                             QObject *parent)
    : QAbstractTableModel(parent), FState(state), FJournal(state.Map, edits)
{
    for (size_t edit = 0; edit < edits.size(); ++edit) {
        // FRows is still the number of rows before this group, hence its first row. With 3 map
        // lines and 1 entry the first group fills rows 0 to 4 and the next starts at 5.
        TGroup group{edits[edit], FRows, edits[edit]->ConfigChanges()};
        const int lines = int(FJournal.Lines(int(edit)).size());
        FRows += 1 + lines + int(group.ConfigChanges.size());
        FMapLines += lines;
        FConfigEntries += int(group.ConfigChanges.size());
        // The move empties the group's list, so its size is read before this.
        FGroups.push_back(std::move(group));
    }
}

int TChangesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int TChangesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const TChangesModel::TGroup &TChangesModel::GroupOf(int row, int &edit) const
{
    // Finds the first group that starts after the row and steps back one: with starts 0, 5 and 9,
    // row 7 gives edit 1. The row must exist, as an empty model has no group to return.
    const auto after = std::upper_bound(FGroups.begin(), FGroups.end(), row,
                                        [](int r, const TGroup &g) { return r < g.FirstRow; });
    edit = int(after - FGroups.begin()) - 1;
    return FGroups[size_t(edit)];
}

bool TChangesModel::IsHeading(int row) const
{
    int edit = 0;
    return GroupOf(row, edit).FirstRow == row;
}

std::vector<int> TChangesModel::HeadingRows() const
{
    std::vector<int> rows;
    for (const TGroup &group : FGroups)
        rows.push_back(group.FirstRow);
    return rows;
}

QString TChangesModel::Text(int row, int column) const
{
    int edit = 0;
    const TGroup &group = GroupOf(row, edit);
    if (row == group.FirstRow)
        return column == LineColumn ? group.Edit->LoggedLines.join(QStringLiteral("; "))
                                    : QString();
    const std::vector<int> &lines = FJournal.Lines(edit);
    // In a group that starts at row 5 and has 3 map lines, row 9 gives 3, which is past the lines
    // and so the first configuration entry.
    const qsizetype at = row - group.FirstRow - 1;
    if (at < qsizetype(lines.size())) {
        const int line = lines[size_t(at)];
        switch (column) {
        case LineColumn:
            return QString::number(line + 1);
        case BeforeColumn:
            // The line before this edit is the line after the previous one; the first edit asks
            // with -1.
            return FState.Map.Codec().Decode(FJournal.LineAfter(line, edit - 1));
        default:
            return FState.Map.Codec().Decode(FJournal.LineAfter(line, edit));
        }
    }
    const TEdit::TConfigChange &change = group.ConfigChanges[size_t(at - qsizetype(lines.size()))];
    const auto entry = [](const QString &host) {
        return QStringLiteral("<server host=\"%1\" …>").arg(host);
    };
    switch (column) {
    case LineColumn:
        return QStringLiteral("opcclient.conf");
    case BeforeColumn:
        return entry(change.Old);
    default:
        return change.Deleted ? QStringLiteral("(запись удалена)") : entry(change.New);
    }
}

QVariant TChangesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return Text(index.row(), index.column());
    if (role == Qt::FontRole && IsHeading(index.row())) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    // Headings share this column but keep the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() == LineColumn && !IsHeading(index.row()))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case LineColumn:
        return QStringLiteral("Строка");
    case BeforeColumn:
        return QStringLiteral("Было");
    case AfterColumn:
        return QStringLiteral("Стало");
    }
    return {};
}
