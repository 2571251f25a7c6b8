#include "cli/TerminalWindow.h"

TTerminalWindow::TTerminalWindow(QString mapPath, std::FILE *out, std::FILE *err)
    : FMapPath(std::move(mapPath)), FOut(out), FErr(err)
{}

void TTerminalWindow::Print(std::FILE *stream, const QString &text)
{
    // A box's line breaks are "\r\n"; a terminal wants "\n".
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs((shown + u'\n').toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void TTerminalWindow::AppendLog(const QString &line)
{
    FLog.append(line);
    Print(FOut, line);
}

void TTerminalWindow::ShowStatus(const QString &text, bool warning)
{
    Print(warning ? FErr : FOut, QStringLiteral("   ") + text);
}

int TTerminalWindow::TakeComplaints()
{
    return std::exchange(FComplaints, 0);
}

TMsgResult TTerminalWindow::ShowMessage(const TMessageBox &box)
{
    switch (box.Question) {
    case TQuestion::RemoveUnusedServers:
        return RemoveUnusedServers ? TMsgResult::OK : TMsgResult::Cancel;
    case TQuestion::ConfirmMove:
        return TMsgResult::Yes;
    case TQuestion::ConfirmMerge:
        if (Merge)
            return TMsgResult::OK;
        Print(FErr, box.Text);
        Print(FErr, QStringLiteral("maptags-cli: refused: a merge needs --merge"));
        ++FComplaints;
        return TMsgResult::Cancel;
    case TQuestion::SaveChanges:
        return TMsgResult::OK;
    case TQuestion::DiscardEdits:
        // A run loads once, before any edit; nothing is dropped unasked.
        return TMsgResult::No;
    case TQuestion::None:
        break;
    }
    Print(FErr, box.Text);
    if (box.Icon == TMsgIcon::Error || box.Icon == TMsgIcon::Warning)
        ++FComplaints;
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
