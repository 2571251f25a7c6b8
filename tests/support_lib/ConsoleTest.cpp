#include "support/Console.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

std::FILE *OpenNewFile(const QString &path)
{
#ifdef _WIN32
    return _wfopen(reinterpret_cast<const wchar_t *>(path.utf16()), L"wb");
#else
    return std::fopen(QFile::encodeName(path).constData(), "wb");
#endif
}

// What PrintText wrote to a stream that is neither a terminal nor a console: a file in a folder
// of the test's own (tmpfile() would write to the root of the drive on Windows).
QByteArray PrintedBytes(const QString &text)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("printed"));
    std::FILE *file = OpenNewFile(path);
    if (!file)
        return "(the file could not be made)";
    PrintText(file, text);
    std::fclose(file);
    QFile printed(path);
    if (!printed.open(QIODevice::ReadOnly))
        return "(the file could not be read)";
    return printed.readAll();
}

TEST(ConsoleTest, ALongTextIsWrittenAsTheUtf8OfTheWhole)
{
    // Printed a piece at a time: a pair of surrogates across the end of a piece, Cyrillic
    // throughout and a lone surrogate must come out as if converted at once.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\xA7");
    QString text = QString(64 * 1024 - 1, u'a') + emoji;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("Сервер %1, ").arg(i);
    text += QChar(0xD800);
    text += emoji + u'\n';
    EXPECT_EQ(PrintedBytes(text), text.toUtf8());
    EXPECT_EQ(PrintedBytes(QString()), QByteArray());
}

} // namespace
