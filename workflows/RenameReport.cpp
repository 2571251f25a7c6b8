/*
 * Words a rename's two outcomes: a warning box when no reference was replaced, or a change-log
 * entry kept in the edit, then the status line.
 */
#include "workflows/RenameReport.h"

#include "model/OPCTagHelper.h"
#include "workflows/ChangeLog.h"

#include <QStringBuilder>

void ShowNoReference(IWindowOps &window, const QString &shownPath)
{
    window.ShowMessage({TMsgKind::Application,
                        QStringLiteral("На карте нет ссылок на %1. Имя не изменено")
                            .arg(CollapseServerId(shownPath)),
                        TMsgIcon::Warning, TMsgButtons::OK, TMsgResult::OK});
}

void LogRename(TEditingState &state, IWindowOps &window, TEdit &edit, const QString &oldText,
               const QString &newText)
{
    // Device texts arrive as full paths with a closing dot, so D1 renamed to D2 gives ".
    // DA.[S1{...}].D1. --> DA.[S1{...}].D2."; server texts are bare node texts.
    const QString entry = QStringLiteral(". ") % oldText % QStringLiteral(" --> ") % newText;
    edit.LoggedLines = {AppendChangeLogEntry(state, window, entry)};
    ShowEditStatus(window, edit);
}
