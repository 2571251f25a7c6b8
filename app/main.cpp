// maptags: edits the device references of a map and its OPC client configuration.
#include "support/AppTitle.h"
#include "support/Application.h"
#include "support/Style.h"
#include "support/Translations.h"
#include "window/MainWindow.h"

int main(int argc, char **argv)
{
    TMaptagsApplication app(argc, argv);
    ApplicationTitle(); // fixed from the executable's name before any box needs it
    InstallQtTranslations(app);
    TrySetStyle(QStringLiteral("Iceberg Classico"));

    TMainWindow form;
    form.show();
    app.exec();
    return 0;
}
