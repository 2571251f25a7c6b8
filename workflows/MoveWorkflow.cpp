#include "model/OPCTagHelper.h"
#include "workflows/MoveReport.h"
#include "workflows/PathRules.h"
#include "workflows/Workflows.h"

// A device onto a server other than its own: a drop on its own server would merge the device
// with itself.
bool AcceptsDeviceDrop(const TDeviceNode *selected, const TDeviceNode *target)
{
    return selected && target && selected->Level() == 2 && target->Level() == 1 &&
           selected->Parent() != target;
}

std::unique_ptr<TEdit> RunMove(TEditingState &state, IWindowOps &window, TDeviceNode *selected,
                               TDeviceNode *target)
{
    // The view accepts no other drop; a call from elsewhere changes nothing either.
    if (!AcceptsDeviceDrop(selected, target))
        return nullptr;
    TDeviceNode *device = selected;

    // Every class identifier with which the map names the device keeps its own; the trailing
    // "." keeps D10 out of a move of D1. The map is rewritten before the questions, so that the
    // first one tells exactly how many lines the move changes (a second search would cost as
    // much as the move); a declined move takes it back.
    const QString shownSource = device->Parent()->Text() + u'.' + device->Text();
    auto edit = std::make_unique<TEdit>(state);
    edit->ReplaceInMap(MovePatterns(state.Map, *device, *target));
    const auto declined = [&edit] {
        edit->Undo();
        return nullptr;
    };

    // The user confirms the move first.
    if (!ConfirmMove(window, shownSource, target->Text(), edit->ChangedMapLines()))
        return declined();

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
        return declined();
    edit->Finish(true, false);

    LogMove(state, window, *edit, shownSource, target->Text(), device->Text());

    // On a merge the device's children join the target's namesake, level by level, as the next
    // load would show them.
    TDeviceNode *oldServer = device->Parent();
    if (TDeviceNode *namesake = FindChildNode(state.Tree, target, device->Text()))
        edit->Tree().MergeInto(device, namesake);
    else
        edit->Tree().MoveTo(device, target);
    // A server left without devices goes too, unless a tag names the server itself.
    if (oldServer->ChildCount() == 0 &&
        !state.Map.Contains(ServerReferenceLead(HostOfServerNode(oldServer->Text()))))
        edit->Tree().Delete(oldServer);
    ShowEditStatus(window, *edit);
    return edit;
}
