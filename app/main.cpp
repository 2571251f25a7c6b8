// maptags: edits the device references of a map and its OPC client configuration.
#include "main/main.h"
#include "app/AppTitle.h"
#include "app/Application.h"
#include "app/Style.h"
#include "app/Translations.h"

int main(int argc, char **argv)
{
    TMaptagsApplication app(argc, argv);
    ApplicationTitle(); // fixed from the executable's name before any box needs it
    InstallQtTranslations(app);
    TrySetStyle(QStringLiteral("Iceberg Classico"));

    TForm1 form;
    form.show();
    app.exec();
    return 0;
}
