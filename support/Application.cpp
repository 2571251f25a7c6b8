/*
 * Delivers events through RunGuarded; when a handler throws, result stays false and the event
 * counts as not handled.
 */
#include "support/Application.h"

#include "support/ErrorGuard.h"

TMaptagsApplication::TMaptagsApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TMaptagsApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    RunGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
