// Printing and the arguments on Windows: the ANSI code page holds neither every character of a
// map nor of a path, so a console is written in UTF-16, anything else gets UTF-8, and the
// arguments are read from the wide command line.
#include "support/Console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {

HANDLE ProbeConsole(std::FILE *stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// The console behind the stream, or nullptr when it is a file or a pipe; asked once for the
// standard streams, which a long listing writes a line at a time.
HANDLE ConsoleOf(std::FILE *stream)
{
    static const HANDLE out = ProbeConsole(stdout);
    static const HANDLE err = ProbeConsole(stderr);
    return stream == stdout ? out : stream == stderr ? err : ProbeConsole(stream);
}

// Writes the whole text to the console; false when the console took none of it.
bool WriteToConsole(HANDLE console, const QString &text)
{
    const auto *data = reinterpret_cast<const wchar_t *>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        // The console takes a bounded piece at a time.
        const DWORD piece = DWORD(qMin<qsizetype>(left, 16 * 1024));
        DWORD written = 0;
        if (!WriteConsoleW(console, data, piece, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void SetStandardStreamsBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void PrintText(std::FILE *stream, const QString &text)
{
    if (HANDLE console = ConsoleOf(stream)) {
        // What the stream holds still goes first.
        std::fflush(stream);
        if (WriteToConsole(console, text))
            return;
    }
    PrintAsUtf8(stream, text);
}

void PrintUtf8(std::FILE *stream, QByteArrayView utf8)
{
    if (ConsoleOf(stream))
        PrintText(stream, QString::fromUtf8(utf8));
    else
        PrintBytes(stream, utf8);
}

QStringList CommandLineArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    // Copied unit for unit: QString::fromWCharArray would take a leading U+FEFF for a byte order
    // mark and drop it, which a name must keep so that the rename's rules can refuse it.
    for (int i = 0; i < count; ++i)
        arguments.append(QStringView(wide[i]).toString());
    LocalFree(wide);
    return arguments;
}
