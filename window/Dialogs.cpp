/*
 * Asks the window's questions in modal Qt boxes and turns the button pressed back into the
 * caller's own result type. Message texts first pass through BoxDisplayText, which bounds their
 * size and keeps the full text for the box's details. Name questions run in TInputQueryDialog;
 * when it was given a preview function, a pause in typing recomputes either a refusal, which
 * disables OK, or the lines a rename would change. A cancelled name question comes back as
 * nullopt, so an accepted empty line stays distinct from it.
 */
#include "window/Dialogs.h"

#include "window/ReferencesPanel.h"

#include "support/AppTitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QMessageBox::Icon QtIcon(TMsgIcon icon)
{
    switch (icon) {
    case TMsgIcon::Error:
        return QMessageBox::Critical;
    case TMsgIcon::Warning:
        return QMessageBox::Warning;
    case TMsgIcon::Question:
        return QMessageBox::Question;
    case TMsgIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

// The switch at the end of ShowMessageOfferingChanges maps the other way, so a new result needs a
// case in both places.
QMessageBox::StandardButton QtButton(TMsgResult result)
{
    switch (result) {
    case TMsgResult::OK:
        return QMessageBox::Ok;
    case TMsgResult::Cancel:
        return QMessageBox::Cancel;
    case TMsgResult::Yes:
        return QMessageBox::Yes;
    case TMsgResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

namespace {

const QString Ellipsis = QStringLiteral("…");

// The line cut to MaxBoxLineLength characters, after a comma or a space in its second half
// where there is one, never between the halves of a surrogate pair.
QString ShortenedLine(QStringView line)
{
    if (line.size() <= MaxBoxLineLength)
        return line.toString();
    // The search runs from the 100th character down to the 51st and stops at the first separator,
    // which stays in the text. With the last space at the 70th character, 70 characters are kept;
    // with no separator, all 100.
    qsizetype cut = MaxBoxLineLength;
    for (qsizetype at = MaxBoxLineLength; at > MaxBoxLineLength / 2; --at)
        if (line[at - 1] == u',' || line[at - 1] == u' ') {
            cut = at;
            break;
        }
    // Only a cut made without a separator can end on a high surrogate; giving up that one unit
    // keeps 99 and leaves no broken character before the ellipsis.
    if (line[cut - 1].isHighSurrogate())
        --cut;
    return line.first(cut).toString() + Ellipsis;
}

} // namespace

TBoxText BoxDisplayText(const QString &text)
{
    QString whole = text;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The views point into whole, so it must stay unchanged until shown has been built from them.
    const QList<QStringView> lines = QStringView(whole).split(u'\n');
    bool cut = lines.size() > MaxBoxLines;
    QStringList shown;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.size() > MaxBoxLines && i == MaxBoxLines / 2) {
            shown.append(Ellipsis);
            i = lines.size() - (MaxBoxLines - MaxBoxLines / 2 - 1);
        }
        cut = cut || lines[i].size() > MaxBoxLineLength;
        shown.append(ShortenedLine(lines[i]));
    }
    if (!cut)
        return {whole, {}};
    return {shown.join(u'\n'), whole};
}

TMsgResult TQtDialogs::ShowMessage(const TMessageBox &box)
{
    // An empty function stands for no extra button.
    return ShowMessageOfferingChanges(box, {});
}

TMsgResult TQtDialogs::ShowMessageOfferingChanges(const TMessageBox &box,
                                                  const std::function<void()> &showChanges)
{
    // The escape button is also the answer to a box closed in some other way, so it is the
    // refusing one wherever the box has a choice.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (box.Buttons) {
    case TMsgButtons::OK:
        break;
    case TMsgButtons::OKCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case TMsgButtons::YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    }
    const TBoxText text = BoxDisplayText(box.Text);
    QMessageBox dialog(QtIcon(box.Icon), ApplicationTitle(), text.Shown, buttons, FWindow);
    // The whole of a shortened text, where it scrolls.
    if (!text.Whole.isEmpty())
        dialog.setDetailedText(text.Whole);
    // Both this and the window flag are set before exec, because they take effect when the box is
    // shown, and changing the flags of a visible widget hides it.
    dialog.setWindowModality(Qt::WindowModal);
    if (box.Kind == TMsgKind::TopMost)
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A default that is not among the box's buttons is skipped, for example Yes in an OK/Cancel
    // box, and the choice is left to Qt.
    if (buttons.testFlag(QtButton(box.DefaultButton)))
        dialog.setDefaultButton(QtButton(box.DefaultButton));
    dialog.setEscapeButton(escape);
    // Any button closes a QMessageBox: after the changes were shown, the box comes back.
    QPushButton *changes =
        showChanges ? dialog.addButton(ShowChangesText(), QMessageBox::ActionRole) : nullptr;
    dialog.exec();
    // The test of changes comes first: without the extra button it is null, and a null clicked
    // button would compare equal and call an empty function.
    while (changes && dialog.clickedButton() == changes) {
        showChanges();
        // Back at the question, Enter means its default button again.
        if (QPushButton *defaultButton = dialog.defaultButton())
            defaultButton->setFocus();
        dialog.exec();
    }
    // A click that matches none of the standard buttons, or no click at all, falls to the default
    // case and counts as the escape button.
    switch (dialog.standardButton(dialog.clickedButton())) {
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    case QMessageBox::Ok:
        return TMsgResult::OK;
    default:
        return escape == QMessageBox::Cancel ? TMsgResult::Cancel
               : escape == QMessageBox::No   ? TMsgResult::No
                                             : TMsgResult::OK;
    }
}

std::optional<QString> TQtDialogs::InputQuery(const QString &caption, const QString &prompt,
                                              const QString &initialValue)
{
    TInputQueryDialog dialog(caption, prompt, initialValue, FWindow);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Value();
}

TInputQueryDialog::TInputQueryDialog(const QString &caption, const QString &prompt,
                                     const QString &initialValue, QWidget *parent)
    : QDialog(parent), FPrompt(new QLabel(prompt, this)), FEdit(new QLineEdit(this)),
      FPreview(new QLabel(this)), FRefusal(new QLabel(this)),
      FOk(new QPushButton(QStringLiteral("OK"), this)),
      FCancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(caption);
    setWindowModality(Qt::WindowModal);
    FPrompt->setTextFormat(Qt::PlainText);
    FPrompt->setBuddy(FEdit);
    // The limit also holds for the initial value, which is cut to 255 characters if longer.
    FEdit->setMaxLength(255);
    FEdit->setText(initialValue);
    FEdit->selectAll();
    FOk->setDefault(true);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPrompt);
    layout->addWidget(FEdit);
    layout->addWidget(FRefusal);
    layout->addWidget(FPreview);
    layout->addLayout(buttons);
    FPreview->setObjectName(QStringLiteral("PreviewLabel"));
    FRefusal->setObjectName(QStringLiteral("RefusalLabel"));
    // The preview is built as HTML, so whatever goes into it must be escaped first. The prompt and
    // the refusal are plain text and may hold angle brackets as they are.
    FPreview->setTextFormat(Qt::RichText);
    FRefusal->setTextFormat(Qt::PlainText);
    FRefusal->setWordWrap(true);
    FRefusal->setStyleSheet(QStringLiteral("color: #b00020;"));
    FPreview->hide();
    FRefusal->hide();
    // The timer is started by the connection made in SetPreview; a question without a preview
    // never starts it, and both labels stay hidden.
    FPreviewDelay.setSingleShot(true);
    FPreviewDelay.setInterval(PreviewDelayMs);
    connect(&FPreviewDelay, &QTimer::timeout, this, &TInputQueryDialog::UpdatePreview);
    setMinimumWidth(300);
}

std::optional<QString> TQtDialogs::RenameQuery(const QString &caption, const QString &prompt,
                                               const QString &initialValue,
                                               const TRenamePreviewer &previewer)
{
    TInputQueryDialog dialog(caption, prompt, initialValue, FWindow);
    // The reference capture is good for this call only: the dialog that holds the function is
    // destroyed before previewer can go away.
    dialog.SetPreview([&previewer](const QString &typed) { return previewer.For(typed); });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Value();
}

void TInputQueryDialog::SetPreview(std::function<TRenamePreview(const QString &)> preview)
{
    FPreviewOf = std::move(preview);
    // Starting a running timer begins its interval again, so steady typing puts the preview off
    // until 120 ms pass without a change.
    connect(FEdit, &QLineEdit::textChanged, &FPreviewDelay, qOverload<>(&QTimer::start));
    // Room for the count and for the lines cut around their changed part.
    setMinimumWidth(PreviewWidth);
    // Done at once and not through the timer, so OK already answers for the initial value when the
    // dialog opens.
    UpdatePreview();
}

namespace {

// A line of the preview: its number, then the text cut around the marked part, which is shown
// bold on a light background.
QString MarkedLine(const QString &prefix, const QString &text, qsizetype start, qsizetype length)
{
    qsizetype shownStart = start;
    const QString cut = CutAround(text, shownStart, TInputQueryDialog::PreviewLineLength);
    // Each slice is escaped by itself because start and length count unescaped characters:
    // escaping "a<b" as a whole would move the "b" from position 2 to 5.
    return prefix + cut.left(shownStart).toHtmlEscaped() +
           QStringLiteral("<b style=\"background-color:#ffe68c\">") +
           cut.mid(shownStart, length).toHtmlEscaped() + QStringLiteral("</b>") +
           cut.mid(shownStart + length).toHtmlEscaped();
}

} // namespace

void TInputQueryDialog::UpdatePreview()
{
    // A direct call overtakes a pending timeout, which would only compute the same preview again.
    FPreviewDelay.stop();
    if (!FPreviewOf)
        return;
    const TRenamePreview preview = FPreviewOf(FEdit->text());
    FOk->setEnabled(preview.Refusal.isEmpty());
    FRefusal->setText(preview.Refusal);
    FRefusal->setVisible(!preview.Refusal.isEmpty());
    // An unchanged name hides the preview but leaves OK enabled; a refused one hides it and shows
    // the reason instead.
    if (preview.Unchanged || !preview.Refusal.isEmpty()) {
        FPreview->clear();
        FPreview->hide();
        return;
    }
    QStringList rows = {QStringLiteral("Будет изменено строк карты: %1, записей opcclient.conf: %2")
                            .arg(preview.MapLines)
                            .arg(preview.ConfigEntries)
                            .toHtmlEscaped()};
    for (const TRenamePreview::TLine &line : preview.FirstLines) {
        rows.append(MarkedLine(QString::number(line.Number) + QStringLiteral(": "), line.Before,
                               line.BeforeStart, line.BeforeLength));
        rows.append(
            MarkedLine(QStringLiteral("→ "), line.After, line.AfterStart, line.AfterLength));
    }
    // Rich text would otherwise fold runs of spaces into one and wrap the long rows.
    FPreview->setText(QStringLiteral("<span style=\"white-space:pre\">") +
                      rows.join(QStringLiteral("<br>")) + QStringLiteral("</span>"));
    FPreview->show();
    adjustSize();
}

QString TInputQueryDialog::Value() const
{
    return FEdit->text();
}
