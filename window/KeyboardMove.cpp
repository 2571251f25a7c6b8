/*
 * Carries a device from one key press to the next as a persistent index, so no node pointer is
 * held while the tree may change. Both steps check the selection and report a refusal as a
 * warning; the move itself is left to the function passed in.
 */
#include "window/KeyboardMove.h"

#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "workflows/Workflows.h"

#include <QShortcut>

TKeyboardMove::TKeyboardMove(TDeviceTreeView *view, TDeviceTreeModel *model, TMove move,
                             TStatus status)
    : QObject(view), FView(view), FModel(model), FMove(std::move(move)), FStatus(std::move(status))
{
    auto *cut = new QShortcut(QKeySequence::Cut, view);
    // Limited to the focused tree, so text fields keep their own cut and paste keys.
    cut->setContext(Qt::WidgetShortcut);
    connect(cut, &QShortcut::activated, this, &TKeyboardMove::Cut);
    auto *paste = new QShortcut(QKeySequence::Paste, view);
    paste->setContext(Qt::WidgetShortcut);
    connect(paste, &QShortcut::activated, this, &TKeyboardMove::Paste);
}

TDeviceNode *TKeyboardMove::CutDevice() const
{
    return FCut.isValid() ? FModel->NodeFromIndex(FCut) : nullptr;
}

void TKeyboardMove::Cut()
{
    TDeviceNode *selected = FView->Selected();
    if (!selected || selected->Level() != 2) {
        // A refused cut also drops the earlier one, so a later paste cannot move a device chosen
        // before it.
        FCut = QPersistentModelIndex();
        FStatus(QStringLiteral("Вырезать (Ctrl+X) можно только устройство"), true);
        return;
    }
    FCut = FModel->IndexFromNode(selected);
    FStatus(
        QStringLiteral("Вырезано: %1. Выберите OPC-сервер и нажмите Ctrl+V").arg(selected->Text()),
        false);
}

void TKeyboardMove::Paste()
{
    TDeviceNode *device = CutDevice();
    if (!device) {
        FStatus(QStringLiteral("Сначала вырежьте устройство (Ctrl+X)"), true);
        return;
    }
    TDeviceNode *server = FView->Selected();
    if (!AcceptsDeviceDrop(device, server)) {
        FStatus(QStringLiteral("Вставить (Ctrl+V) можно только на другой OPC-сервер"), true);
        return;
    }
    // The cut is spent before the move runs, whatever comes of it; a refused target above keeps it
    // for another try.
    FCut = QPersistentModelIndex();
    FMove(device, server);
}
