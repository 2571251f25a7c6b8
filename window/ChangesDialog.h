#pragma once

#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class TChangesModel;
class TEdit;
struct TEditingState;

// "Изменения": every unsaved change, for reading before a save (Ctrl+D or the button of that
// name). Modal, so that nothing edits the document while it shows it; it changes nothing. Edits
// that were saved and then taken back are counted in the summary, without their lines.
class TChangesDialog : public QDialog {
    Q_OBJECT
public:
    TChangesDialog(const TEditingState &state, const std::vector<const TEdit *> &edits,
                   int takenBackSinceSave = 0, QWidget *parent = nullptr);
    ~TChangesDialog() override;

    QLabel *Summary() const { return FSummary; }
    QTableView *Table() const { return FTable; }
    QPushButton *CloseButton() const { return FClose; }
    TChangesModel *Model() const { return FModel; }

private:
    TChangesModel *FModel;
    QLabel *FSummary;
    QTableView *FTable;
    QPushButton *FClose;
};
