#include "model/OPCTagHelper.h"
#include "workflows/ChangeLog.h"
#include "workflows/Workflows.h"

// A device onto a server other than its own: a drop on its own server would merge the device
// with itself.
bool AcceptsDeviceDrop(const TDeviceNode *selected, const TDeviceNode *target)
{
    return selected && target && selected->Level() == 2 && target->Level() == 1 &&
           selected->Parent() != target;
}

void RunMove(TEditingState &state, IWindowOps &window, TDeviceNode *selected, TDeviceNode *target)
{
    // The view accepts no other drop; a call from elsewhere changes nothing either.
    if (!AcceptsDeviceDrop(selected, target))
        return;
    TDeviceNode *device = selected;

    // The user confirms the move first.
    const QString shownSource = device->Parent()->Text() + u'.' + device->Text();
    if (window.ShowMessage(
            {TMsgKind::TopMost,
             QStringLiteral("Выполнить перенос устройства: \r\n%1\r\nна OPC-сервер:\r\n%2")
                 .arg(shownSource, target->Text()),
             TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes, TQuestion::ConfirmMove}) !=
        TMsgResult::Yes)
        return;

    // A namesake on the target server means a merge, which needs its own consent.
    const bool merge = FindChildNode(state.Tree, target, device->Text()) != nullptr;
    if (merge &&
        window.ShowMessage(
            {TMsgKind::TopMost,
             QStringLiteral("В OPC-сервере \r\n%1\r\nуже присутствует устройство с "
                            "именем\r\n%2\r\n\r\nЕсли вы не хотите, чтобы после переноса "
                            "устройства были объединены,\r\nнеобходимо предварительно изменить "
                            "имя переносимого устройства.\r\n\r\nВыполнить перенос и склейку ?")
                 .arg(target->Text(), device->Text()),
             TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK, TQuestion::ConfirmMerge}) !=
            TMsgResult::OK)
        return;

    // The old and new references, with the class identifier the map uses.
    const QString oldPath = ExpandServerId(QStringLiteral("DA.") + shownSource);
    const QString newPath =
        ExpandServerId(QStringLiteral("DA.") + target->Text() + u'.' + device->Text());

    state.MapChanged = true;

    // The trailing "." keeps D10 out of a move of D1.
    state.Map.ReplaceAll(oldPath + u'.', newPath + u'.');

    // No trailing "." in the log.
    AppendChangeLogEntry(state, window,
                         QStringLiteral(". ") + CollapseServerId(oldPath) +
                             QStringLiteral(" --> ") + CollapseServerId(newPath));

    // On a merge the target's namesake stays as it is.
    if (merge)
        state.Tree.Delete(device);
    else
        state.Tree.MoveTo(device, target);
}
