/*
 * Converts test data between windows-1251 bytes and text; an unencodable character is reported,
 * but the encoding still goes on.
 */
#include "Cp1251.h"

#include "model/CodePageCodec.h"

#include <gtest/gtest.h>

QString FromCp1251(const QByteArray &bytes)
{
    const TCodePageDecoder decoder("windows-1251");
    QString text(decoder.RequiredSpace(bytes.size()), Qt::Uninitialized);
    // DecodeAll returns the end of what it wrote, which gives the real length within the reserved
    // space.
    text.truncate(decoder.DecodeAll(bytes, text.data()) - text.constData());
    return text;
}

QByteArray ToCp1251(const QString &text)
{
    TCodePageEncoder encoder("windows-1251");
    EXPECT_TRUE(encoder.CanEncode(text)) << text.toStdString();
    QByteArray bytes;
    encoder.Encode(text, bytes);
    return bytes;
}
