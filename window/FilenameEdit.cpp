/*
 * Fills a path box by typing, from a file dialog or from a menu of recent paths. The dialog and
 * the menu both end in Choose, which alone decides between the handler and the box. Typing and
 * setText bypass it, so a handler may set the box without being called again.
 */
#include "window/FilenameEdit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

TFilenameEdit::TFilenameEdit(QWidget *parent)
    : QWidget(parent), FEdit(new QLineEdit(this)), FBrowse(new QToolButton(this)),
      FRecent(new QMenu(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FBrowse);
    FBrowse->setText(QStringLiteral("..."));
    FBrowse->setToolTip(QStringLiteral("Выбрать файл карты; стрелка: недавние карты"));
    // A click browses; the arrow (or Alt+Down on the button) opens the recent maps.
    FBrowse->setMenu(FRecent);
    FBrowse->setPopupMode(QToolButton::MenuButtonPopup);
    FBrowse->setFocusPolicy(Qt::TabFocus);
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    connect(FBrowse, &QToolButton::clicked, this, &TFilenameEdit::Browse);
    // Gives the arrow its disabled entry until real paths arrive.
    SetRecentPaths({});
}

QString TFilenameEdit::text() const
{
    return FEdit->text();
}

void TFilenameEdit::setText(const QString &text)
{
    FEdit->setText(text);
}

void TFilenameEdit::SetRecentPaths(const QStringList &paths)
{
    FRecent->clear();
    for (const QString &path : paths) {
        QAction *action = FRecent->addAction(path);
        // The path is captured by value, since the list may be gone when the entry is picked.
        connect(action, &QAction::triggered, this, [this, path] { Choose(path); });
    }
    if (paths.isEmpty())
        FRecent->addAction(QStringLiteral("Нет недавних карт"))->setEnabled(false);
}

QFileDialog *TFilenameEdit::CreateDialog()
{
    auto *dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(FFilters);
    const QString folder = FStartFolder ? FStartFolder() : QString();
    if (!folder.isEmpty())
        dialog->setDirectory(folder);
    return dialog;
}

void TFilenameEdit::Browse()
{
    QFileDialog *dialog = CreateDialog();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QStringList chosen = dialog->selectedFiles();
    // The dialog is a child of this widget, so without the delete each browse would leave one
    // behind. The chosen files are read before it.
    delete dialog;
    // Qt reports forward slashes: on Windows "C:/maps/map.conf" becomes "C:\maps\map.conf".
    if (accepted && !chosen.isEmpty())
        Choose(QDir::toNativeSeparators(chosen.first()));
}

void TFilenameEdit::Choose(const QString &path)
{
    if (FChoiceHandler)
        FChoiceHandler(path);
    else
        FEdit->setText(path);
}
