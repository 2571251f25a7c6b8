#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <libxml/encoding.h>
#include <string>
#include <unordered_map>

// The bytes of opcclient.conf as code units of the encoding the parser read them in: single bytes
// for UTF-8 and the 8-bit code pages, 16-bit units for UTF-16. Markup is found in these units, and
// an edit writes its new text in the same encoding, so that the bytes around it stay as they are.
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
    // The units after the byte-order mark.
    const std::u16string &Units() const { return FUnits; }
    // Where unit i starts in Raw.
    qsizetype ByteOffset(qsizetype unit) const { return FMarkBytes + unit * FUnitBytes; }
    // The raw bytes of units [from, to).
    QByteArray RawUnits(qsizetype from, qsizetype to) const;

    // Whether the encoding can hold the character (a code point).
    bool CanEncode(char32_t c) const;
    // Text in the file's encoding; every character of it must pass CanEncode.
    QByteArray Encode(QStringView text) const;

    QString EncodingName() const;

private:
    QByteArray EncodeCodePoint(char32_t c, bool *ok) const;

    enum class TForm { Utf8, Utf16LE, Utf16BE, CodePage };

    QByteArray FRaw;
    std::u16string FUnits;
    qsizetype FMarkBytes = 0;
    qsizetype FUnitBytes = 1;
    TForm FForm = TForm::Utf8;
    QByteArray FName;
    xmlCharEncodingHandlerPtr FHandler = nullptr;
    mutable std::unordered_map<char32_t, QByteArray> FEncoded; // code page: bytes, or empty
};
