#include "support/Console.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// What PrintText wrote to a stream that is neither a terminal nor a console.
QByteArray PrintedBytes(const QString &text)
{
    std::FILE *file = std::tmpfile();
    if (!file)
        return "(no temporary file)";
    PrintText(file, text);
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    while (const size_t count = std::fread(buffer, 1, sizeof buffer, file))
        bytes.append(buffer, qsizetype(count));
    std::fclose(file);
    return bytes;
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
