/*
 * Shows a table over a change model, with a summary line above it and a close button below.
 * Everything is set up once in the constructor: the model is made first, because the summary
 * counts and the heading spans are read from it. The model refers to the state and the edits
 * instead of copying them, so both must outlive the dialog.
 */
#include "window/ChangesDialog.h"

#include "window/ChangesModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TChangesDialog::TChangesDialog(const TEditingState &state, const std::vector<const TEdit *> &edits,
                               int takenBackSinceSave, QWidget *parent)
    : QDialog(parent), FModel(new TChangesModel(state, edits, this)), FSummary(new QLabel(this)),
      FTable(new QTableView(this)), FClose(new QPushButton(QStringLiteral("Закрыть"), this))
{
    setWindowTitle(QStringLiteral("Изменения"));
    setWindowModality(Qt::WindowModal);
    resize(900, 500);
    // Each text has its own numbers filled in before the two are joined, so the second %1 takes
    // the count of taken-back edits.
    FSummary->setText(QStringLiteral("Изменено строк карты: %1, записей opcclient.conf: %2")
                          .arg(FModel->ChangedMapLines())
                          .arg(FModel->ChangedConfigEntries()) +
                      (takenBackSinceSave > 0
                           ? QStringLiteral("; отменено сохраненных правок: %1 (их строки здесь "
                                            "не показаны)")
                                 .arg(takenBackSinceSave)
                           : QString()));

    FTable->setModel(FModel);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideMiddle);
    FTable->verticalHeader()->hide();
    // Fixed sizes: the view never measures its rows, so a hundred thousand of them open at once.
    FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows take their height from the font, since none is measured.
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 6);
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    FTable->horizontalHeader()->setStretchLastSection(true);
    FTable->setColumnWidth(TChangesModel::LineColumn, 90);
    FTable->setColumnWidth(TChangesModel::BeforeColumn, 390);
    // A heading has text in its first column only, and the span lets it run across the whole row.
    // Spans are tied to row numbers, which stay right because the model's rows are fixed once it
    // is built.
    for (const int row : FModel->HeadingRows())
        FTable->setSpan(row, 0, 1, TChangesModel::ColumnCount);

    FClose->setDefault(true);
    connect(FClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FSummary);
    layout->addWidget(FTable);
    layout->addLayout(buttons);
}

TChangesDialog::~TChangesDialog() = default;
