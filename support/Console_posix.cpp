// Printing and the arguments on POSIX systems: a terminal takes UTF-8 bytes as they are, and the
// arguments are the locale's bytes (UTF-8 for Qt 6).
#include "support/Console.h"

#include <QStringDecoder>

void SetStandardStreamsBinary() {}

void PrintText(std::FILE *stream, const QString &text)
{
    PrintAsUtf8(stream, text);
}

void PrintUtf8(std::FILE *stream, QByteArrayView utf8)
{
    PrintBytes(stream, utf8);
}

QStringList CommandLineArguments(int argc, char **argv)
{
    // Qt's own reading drops a leading U+FEFF, which a name must keep so that the rename's rules
    // can refuse it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
        arguments.append(decode(QByteArrayView(argv[i])));
    }
    return arguments;
}
