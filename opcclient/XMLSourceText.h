#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <libxml/encoding.h>
#include <unordered_map>

// The bytes of opcclient.conf read as code units of the encoding the parser read them in: single
// bytes for UTF-8 and the 8-bit code pages, 16-bit units for UTF-16, taken from the bytes when
// asked (no second copy of the file). Markup is found in these units, and an edit writes its new
// text in the same encoding, so that the bytes around it stay as they are.
class TXMLSourceText {
public:
    // Raw is the whole file; parserEncoding the name of the converter libxml2 read it through
    // (none: UTF-8). Throws EXMLParseError for an encoding whose markup is not written in single
    // ASCII units, or that changes state between characters (UTF-7, EBCDIC, ISO-2022, UCS-4).
    TXMLSourceText(const QByteArray &raw, const char *parserEncoding);
    ~TXMLSourceText();
    TXMLSourceText(const TXMLSourceText &) = delete;
    TXMLSourceText &operator=(const TXMLSourceText &) = delete;

    const QByteArray &Raw() const { return FRaw; }
    // How many units follow the byte-order mark; a trailing byte that makes no whole unit is none.
    qsizetype Size() const { return FSize; }
    // Unit i after the byte-order mark (i < Size()).
    char16_t Unit(qsizetype i) const
    {
        const auto *bytes = reinterpret_cast<const unsigned char *>(FRaw.constData()) + FMarkBytes;
        if (FUnitBytes == 1)
            return bytes[i];
        const char16_t first = bytes[2 * i], second = bytes[2 * i + 1];
        return FForm == TForm::Utf16LE ? char16_t(first | second << 8)
                                       : char16_t(first << 8 | second);
    }
    // Whether the units are the bytes of UTF-8.
    bool IsUtf8() const { return FForm == TForm::Utf8; }
    // Where unit i starts in Raw.
    qsizetype ByteOffset(qsizetype unit) const { return FMarkBytes + unit * FUnitBytes; }
    // The raw bytes of units [from, to).
    QByteArray RawUnits(qsizetype from, qsizetype to) const;

    // Whether the encoding can hold the character (a code point).
    bool CanEncode(char32_t c) const;
    // Text in the file's encoding; every character of it must pass CanEncode.
    QByteArray Encode(QStringView text) const;

    QString EncodingName() const;
    // The characters of units [from, to) as written, nothing decoded but the encoding.
    QString Decode(qsizetype from, qsizetype to) const;

private:
    QByteArray EncodeCodePoint(char32_t c, bool *ok) const;

    enum class TForm { Utf8, Utf16LE, Utf16BE, CodePage };

    QByteArray FRaw;
    qsizetype FSize = 0;
    qsizetype FMarkBytes = 0;
    qsizetype FUnitBytes = 1;
    TForm FForm = TForm::Utf8;
    QByteArray FName;
    xmlCharEncodingHandlerPtr FHandler = nullptr;
    mutable std::unordered_map<char32_t, QByteArray> FEncoded; // code page: bytes, or empty
};
