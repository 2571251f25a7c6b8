#include "cli/TerminalWindow.h"

#include <QRegularExpression>

TTerminalWindow::TTerminalWindow(QString mapPath) : FMapPath(std::move(mapPath)) {}

void TTerminalWindow::ShowStatus(const QString &text, bool warning)
{
    // An edit that changed no line says so in its counts; the session decides from the edit.
    (void)warning;
    // A script's edits mostly report the same counts: their lines share one text.
    const QString line = QStringLiteral("   ") + text;
    if (line != FLastStatus)
        FLastStatus = line;
    FReport.append(FLastStatus);
}

TMsgResult TTerminalWindow::ShowMessage(const TMessageBox &box)
{
    switch (box.Question) {
    case TQuestion::RemoveUnusedServers:
        // Only the command remove-unused-servers removes them, where the script puts it.
        return TMsgResult::Cancel;
    case TQuestion::ConfirmMove:
        return TMsgResult::Yes;
    case TQuestion::ConfirmMerge:
        // Not a question on a terminal: the session says which option decides it.
        if (Merge)
            return TMsgResult::OK;
        FMergeDeclined = true;
        return TMsgResult::Cancel;
    case TQuestion::SaveChanges:
        return TMsgResult::OK;
    case TQuestion::DiscardEdits:
        // A run loads once, before any edit; nothing is dropped unasked.
        return TMsgResult::No;
    case TQuestion::None:
        break;
    }
    // A box's lines ("\r\n", blank lines between paragraphs) read as one line.
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString text = box.Text.trimmed();
    text.replace(lineBreaks, QStringLiteral(" "));
    FMessages.push_back({text, box.Buttons != TMsgButtons::OK});
    // A question no rule answers is declined.
    switch (box.Buttons) {
    case TMsgButtons::OK:
        return TMsgResult::OK;
    case TMsgButtons::OKCancel:
        return TMsgResult::Cancel;
    case TMsgButtons::YesNo:
        return TMsgResult::No;
    }
    return TMsgResult::Cancel;
}

std::optional<QString> TTerminalWindow::InputQuery(const QString &, const QString &,
                                                   const QString &)
{
    return std::exchange(NextName, std::nullopt);
}
