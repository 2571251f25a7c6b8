/*
 * Parses the arguments first and answers at once when they ask for nothing but the window, with or
 * without a map. Otherwise it builds a short-lived application object for the help text, prints,
 * and returns an exit code with no map. Callers therefore look at ExitCode before MapPath.
 */
#include "support/CommandLine.h"

#include "support/Console.h"
#include "support/LinkDate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    // PrintText leaves flushing to its caller, and the program ends soon after this text.
    PrintText(stream, text);
    std::fflush(stream);
}

} // namespace

QString VersionText(const QString &programName)
{
    return QStringLiteral("%1 %2 (built %3)\n")
        .arg(programName, QStringLiteral(MAPTAGS_VERSION), QString::fromStdString(GetLinkDate()));
}

TWindowCommandLine ParseWindowCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows the devices of a ВЕЛТОРН map as a tree and renames or moves them."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("MAP"),
                                 QStringLiteral("The map.conf to open (default: the path box's "
                                                "..\\settings\\map.conf)."),
                                 QStringLiteral("[MAP]"));

    // Unlike process(), parse() neither prints nor exits; it just records the error for
    // errorText().
    const bool parsed = parser.parse(arguments);
    const QStringList maps = parser.positionalArguments();
    if (parsed && !parser.isSet(help) && !parser.isSet(version) && maps.size() <= 1)
        return {maps.isEmpty() ? std::nullopt : std::optional<QString>(maps.first()), {}};

    // The help text names the program from the application's arguments: by its name, as the user
    // types it, not by the path it was started from.
    char programName[] = "maptags";
    // QCoreApplication keeps references to argc and argv, so these locals are declared before it
    // and outlive it.
    char *applicationArgv[] = {programName, nullptr};
    int applicationArgc = 1;
    QCoreApplication application(applicationArgc, applicationArgv);
    // Errors are tested before help: "--help a b" prints the error with the usage and returns 2.
    if (!parsed || maps.size() > 1) {
        const QString error =
            parsed ? QStringLiteral("Only one map can be opened.") : parser.errorText();
        Print(stderr, error + u'\n' + parser.helpText());
        return {{}, 2};
    }
    // With both --help and --version given, help wins.
    if (parser.isSet(help)) {
        Print(stdout, parser.helpText());
        return {{}, 0};
    }
    Print(stdout, VersionText(QStringLiteral("maptags")));
    return {{}, 0};
}
