#include "app/WindowProgram.h"

#include "support/AppTitle.h"
#include "support/Application.h"
#include "support/CommandLine.h"
#include "support/Console.h"
#include "support/Style.h"
#include "support/Translations.h"
#include "window/FilenameEdit.h"
#include "window/MainWindow.h"
#include "window/StartupMap.h"
#include "window/WindowSettings.h"

#include <QIcon>
#include <QSettings>

int RunWindowProgram(int &argc, char **argv)
{
    SetStandardStreamsBinary();
    const TWindowCommandLine commandLine = ParseWindowCommandLine(CommandLineArguments(argc, argv));
    if (commandLine.ExitCode)
        return *commandLine.ExitCode;

    TMaptagsApplication app(argc, argv);
    ApplicationTitle(); // fixed from the executable's name before any box needs it
    QApplication::setWindowIcon(QIcon(QStringLiteral(MAPTAGS_WINDOW_ICON)));
    InstallQtTranslations(app);
    TrySetStyle(QStringLiteral("Iceberg Classico"));

    // ~/.config/maptags/maptags.conf (the registry on Windows): the maps read lately, the
    // window's geometry.
    QCoreApplication::setOrganizationName(QStringLiteral("maptags"));
    QCoreApplication::setApplicationName(QStringLiteral("maptags"));
    QSettings settings;
    TWindowSettings remembered(settings);

    TMainWindow form;
    form.SetSettings(&remembered);
    // The automatic load after the first show reads the map the command line names, else the
    // designed path or the last map read, else nothing (started from the desktop's menu in the
    // home folder, with no map read before).
    if (commandLine.MapPath)
        form.SetStartupMap(*commandLine.MapPath);
    else
        form.SetStartupMap(StartupMapText(form.MapPathBox->text(), remembered.LastMap()));
    form.show();
    app.exec();
    return 0;
}
