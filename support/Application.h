#pragma once

#include <QApplication>

// The application object. Every window handler runs inside its own error guard; this catches
// whatever still escapes an event handler, so no exception ever crosses Qt's event loop.
class TMaptagsApplication : public QApplication {
public:
    TMaptagsApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
