#pragma once

#include "workflows/Edit.h"
#include "workflows/MapJournal.h"

#include <QAbstractTableModel>
#include <vector>

struct TEditingState;

// Every unsaved change, grouped per edit in the order made: a heading row with the edit's
// change-log lines, then each map line it changed (its number, the line before and after the
// edit), then each opcclient.conf entry it changed or removed. The rows are read from the edits'
// journals when shown, so the model holds no copy of the map and opens at once however many lines
// changed. It only reads: the document and the edits stay as they are, and must not change while
// the model lives.
class TChangesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { LineColumn, BeforeColumn, AfterColumn, ColumnCount };

    TChangesModel(const TEditingState &state, const std::vector<const TEdit *> &edits,
                  QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether the row is an edit's heading (its text stands in the first column, across all).
    bool IsHeading(int row) const;
    // Rows of headings, in order.
    std::vector<int> HeadingRows() const;
    // Map lines and configuration entries the edits changed.
    int ChangedMapLines() const { return FMapLines; }
    int ChangedConfigEntries() const { return FConfigEntries; }

private:
    struct TGroup {
        const TEdit *Edit;
        int FirstRow; // the heading
        std::vector<TEdit::TConfigChange> ConfigChanges;
    };
    // The group the row belongs to.
    const TGroup &GroupOf(int row, int &edit) const;
    QString Text(int row, int column) const;

    const TEditingState &FState;
    TMapJournal FJournal;
    std::vector<TGroup> FGroups;
    int FRows = 0;
    int FMapLines = 0;
    int FConfigEntries = 0;
};
