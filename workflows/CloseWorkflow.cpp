#include "workflows/Workflows.h"

#include <functional>

bool RunClose(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock)
{
    // Nothing edited, nothing to ask.
    if (!HasUnsavedEdits(state))
        return true;

    // Cancel drops the edits; the window closes all the same.
    if (window.ShowMessage(SaveChangesQuestion()) != TMsgResult::OK)
        return true;

    const bool savesConfig = state.ConfigChanged && state.Configuration;
    if (!RunSave(state, window, clock))
        return false;
    // The saved configuration goes with the window.
    if (savesConfig)
        state.Configuration.reset();
    return true;
}

bool RunClose(TEditingState &state, IWindowOps &window)
{
    return RunClose(state, window, [] { return QDateTime::currentDateTime(); });
}
