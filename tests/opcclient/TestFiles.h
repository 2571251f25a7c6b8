#pragma once

#include "FileBytes.h"

#include "model/CodePageCodec.h"
#include "opcclient/opcclient.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure output: bytes and texts shown as text, line breaks escaped.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toPercentEncoding(" <>=\"/!-?:{}&;'[]#_.,()").toStdString() << '"';
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    PrintTo(text.toUtf8(), os);
}
inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    PrintTo(texts.join(QLatin1Char('|')), os);
}

// Text in the encoding of that name, with its byte-order mark if asked: the Unicode forms through
// Qt, code pages through the program's own converter (Qt built without ICU, as on Windows, knows
// no code page by name).
inline QByteArray encodeAs(const char *encoding, const QString &text, bool withMark = false)
{
    if (const auto unicode = QStringConverter::encodingForName(encoding)) {
        QStringEncoder encoder(*unicode, withMark ? QStringEncoder::Flag::WriteBom
                                                  : QStringEncoder::Flag::Default);
        return encoder.encode(text);
    }
    QByteArray bytes;
    TCodePageEncoder(encoding).Encode(text, bytes);
    return bytes;
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(MAPTAGS_TEST_DATA_DIR "/") + name;
}

// A fresh folder per test; files are written into it and loaded from it.
class TempFolderTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return FDir.filePath(name); }

    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        WriteBytes(path(name), bytes);
        return path(name);
    }

    QString copyFixture(const QString &name) const
    {
        return writeFile(name, ReadBytes(fixturePath(name)));
    }

    std::shared_ptr<IXMLOpcclientType> load(const QByteArray &bytes) const
    {
        return LoadOpcclient(writeFile(QStringLiteral("opcclient.conf"), bytes));
    }

    // The bytes that saving the document of node writes.
    QByteArray saved(const IXMLNode &node) const
    {
        const QString target = path(QStringLiteral("saved.conf"));
        node.OwnerDocument()->SaveToFile(target);
        return ReadBytes(target);
    }

private:
    QTemporaryDir FDir;
};
