#include "window/FilenameEdit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TFilenameEdit::TFilenameEdit(QWidget *parent)
    : QWidget(parent), FEdit(new QLineEdit(this)), FBrowse(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addWidget(FBrowse);
    FBrowse->setText(QStringLiteral("..."));
    FBrowse->setFocusPolicy(Qt::NoFocus); // the box is one stop in the tab order
    setFocusProxy(FEdit);
    setFocusPolicy(Qt::StrongFocus);
    connect(FBrowse, &QToolButton::clicked, this, &TFilenameEdit::Browse);
}

QString TFilenameEdit::text() const
{
    return FEdit->text();
}

void TFilenameEdit::setText(const QString &text)
{
    FEdit->setText(text);
}

void TFilenameEdit::Browse()
{
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString(), FFilter);
    if (chosen.isEmpty())
        return;
    if (FChoiceHandler)
        FChoiceHandler(QDir::toNativeSeparators(chosen));
    else
        FEdit->setText(QDir::toNativeSeparators(chosen));
}
