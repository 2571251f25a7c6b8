#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the window's command line asks for.
struct TWindowCommandLine {
    std::optional<QString> MapPath; // the map to open instead of the path box's default
    std::optional<int> ExitCode;    // set when the program must end at once (help, version, error)
};

// Reads `maptags [--help] [--version] [MAP]`. Help and version go to standard output with exit
// code 0; an unknown option or a second map is reported on standard error with the usage, exit
// code 2. It needs no display, so it runs before the application object exists. The arguments are
// the program's, first the program itself (CommandLineArguments).
TWindowCommandLine ParseWindowCommandLine(const QStringList &arguments);

// "maptags 1.0.0 (built dd-mm-yyyy)".
QString VersionText(const QString &programName);
