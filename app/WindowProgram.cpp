#include "app/WindowProgram.h"

#include "support/AppTitle.h"
#include "support/Application.h"
#include "support/CommandLine.h"
#include "support/Style.h"
#include "support/Translations.h"
#include "window/FilenameEdit.h"
#include "window/MainWindow.h"

#include <QIcon>

int RunWindowProgram(int &argc, char **argv)
{
    const TWindowCommandLine commandLine = ParseWindowCommandLine(argc, argv);
    if (commandLine.ExitCode)
        return *commandLine.ExitCode;

    TMaptagsApplication app(argc, argv);
    ApplicationTitle(); // fixed from the executable's name before any box needs it
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/maptags/icons/org.maptags.maptags.svg")));
    InstallQtTranslations(app);
    TrySetStyle(QStringLiteral("Iceberg Classico"));

    TMainWindow form;
    // The automatic load after the first show reads the map the command line names.
    if (commandLine.MapPath)
        form.MapPathBox->setText(*commandLine.MapPath);
    form.show();
    app.exec();
    return 0;
}
