#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdio>

// What the programs print and the arguments they are given, the same on every system: output is
// UTF-8 with "\n" line ends; on Windows a stream that is a console is written as UTF-16, so
// Russian shows whatever the console's code page, and the arguments come from the wide command
// line, so a path outside the ANSI code page reaches the program whole.

// Sets standard output and error to write their bytes unchanged (no "\n" to "\r\n" on Windows).
// Called first in each program's main().
void SetStandardStreamsBinary();

// The writers below leave flushing to the caller, so that a long listing is not a system call a
// line; what a console is given shows at once.

// Writes text to the stream.
void PrintText(std::FILE *stream, const QString &text);

// Writes text that is UTF-8 already (JSON) to the stream.
void PrintUtf8(std::FILE *stream, QByteArrayView utf8);

// Writes bytes as they are, whatever the stream (a map's own bytes in a diff).
void PrintBytes(std::FILE *stream, QByteArrayView bytes);

// Writes text as UTF-8, whatever the stream.
void PrintAsUtf8(std::FILE *stream, QStringView text);

// The program's arguments as the user gave them, every character kept (a leading U+FEFF too);
// the first is the program as it was started.
QStringList CommandLineArguments(int argc, char **argv);
