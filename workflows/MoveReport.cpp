/*
 * Asks the user to agree to a move and records its change-log line. RunMove has already rewritten
 * the map when it asks, so the line count is exact, and a refusal makes it undo the edit. The log
 * line is written after the last question is agreed.
 */
#include "workflows/MoveReport.h"

#include "workflows/ChangeLog.h"

bool ConfirmMove(IWindowOps &window, const QString &shownSource, const QString &targetText,
                 int changedLines)
{
    return window.ShowMessage(
               {TMsgKind::TopMost,
                QStringLiteral("Выполнить перенос устройства: \r\n%1\r\nна OPC-сервер:\r\n%2"
                               "\r\n\r\nБудет изменено строк карты: %3")
                    .arg(shownSource, targetText)
                    .arg(changedLines),
                TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes, TQuestion::ConfirmMove}) ==
           TMsgResult::Yes;
}

void LogMove(TEditingState &state, IWindowOps &window, TEdit &edit, const QString &shownSource,
             const QString &targetText, const QString &deviceText)
{
    // The tree's paths, with no trailing "." in the log.
    const QString entry = QStringLiteral(". DA.") + shownSource + QStringLiteral(" --> DA.") +
                          targetText + u'.' + deviceText;
    // Assigned, not appended: the edit ends up holding this line alone.
    edit.LoggedLines = {AppendChangeLogEntry(state, window, entry)};
}
