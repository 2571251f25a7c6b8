#pragma once

#include "model/CodePageCodec.h"
#include "model/MapEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// The encoding a map document keeps its bytes in, and what a search of those bytes may rely on.
// It is the file's own encoding, except for a code page whose bytes cannot be split into lines
// or searched without decoding them from the start (no table covers it): such a map is kept in
// UTF-8 and converted when it is read and written.
class TMapCodec {
public:
    // The codec of the bytes kept for a file in this encoding.
    static TMapCodec ForFile(TMapEncoding encoding, const QByteArray &codePage);

    // Whether the bytes are the file's own (otherwise they are UTF-8).
    bool KeepsFileBytes() const { return FKeepsFileBytes; }
    // 2 for UTF-16, 1 otherwise; line breaks and matches start on a multiple of it.
    qsizetype UnitBytes() const { return FUnitBytes; }
    // Whether every byte below 0x80 stands for that ASCII character and is never part of
    // another one, so that the tag scan may work on the bytes themselves.
    bool KeepsAscii() const { return FKeepsAscii; }

    QString Decode(QByteArrayView bytes) const;
    // Decodes into text, reusing its storage.
    void Decode(QByteArrayView bytes, QString &text) const;
    // Characters it cannot store are written as "?", as a save writes them.
    QByteArray Encode(QStringView text) const;
    // The encoded text, or nothing when decoding it would not give the text back: such text
    // cannot occur in a map kept in this encoding.
    std::optional<QByteArray> EncodeExactly(QStringView text) const;
    // CR LF in this encoding.
    QByteArrayView LineBreak() const;
    // The unit of a line break at offset at (a multiple of UnitBytes()): '\r', '\n' or another
    // value.
    char16_t Unit(const char *bytes, qsizetype at) const;

    // Whether the encoded text found anywhere in the bytes is always found on character
    // boundaries (UTF-8, single-byte code pages), so that OnCharacterBoundaries need not be asked.
    bool MatchesOnlyOnBoundaries() const { return FUnitBytes == 1 && !FTwoByteCharacters; }
    // Whether bytes[from, to) starts and ends on character boundaries of the line (bytes starting
    // at a line start), so that bytes found there are the characters they encode.
    bool OnCharacterBoundaries(QByteArrayView line, qsizetype from, qsizetype to) const;

private:
    TMapCodec(TMapEncoding encoding, const QByteArray &codePage, bool keepsFileBytes);

    TMapEncoding FEncoding;
    QByteArray FCodePage;
    bool FKeepsFileBytes = true;
    qsizetype FUnitBytes = 1;
    bool FKeepsAscii = false;
    bool FTwoByteCharacters = false;
    std::optional<TCodePageDecoder> FCodePageDecoder;
};
