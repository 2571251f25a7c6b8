#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <memory>

// Decoding and encoding in a Windows ANSI code page named as ICU names it ("windows-1251",
// "Shift_JIS", ...). Single-byte code pages go through tables built once from the system's
// converter (TCodePageConversion: ICU on Linux, Windows' own there); code pages no table covers
// through Qt's converters. Decoding never fails; characters the code page cannot hold are encoded
// as "?" (ICU alone would write its substitute byte 0x1A, or a best fit). A byte that a
// single-byte code page leaves undefined is read as the lone surrogate U+DC00 + byte and written
// back as that byte. The double-byte code pages (Shift_JIS, GBK, windows-949, Big5) go through
// tables of every one- and two-byte sequence that the converter decodes to one character and
// encodes back to the same bytes; a byte of any other sequence is read as U+DC00 + byte as well.

struct TSingleByteTables;
struct TDoubleByteTables;

class TCodePageDecoder {
public:
    explicit TCodePageDecoder(const QByteArray &codePage);
    // Most characters that Decode (and then Finish) can write for the given number of bytes.
    qsizetype RequiredSpace(qsizetype bytes) const;
    // Decodes bytes to out and returns the end of what was written. A two-byte character split
    // between two calls is joined.
    QChar *Decode(QByteArrayView bytes, QChar *out);
    // At the end of the bytes: a lead byte left waiting for its second byte.
    QChar *Finish(QChar *out);
    // Decode and Finish on the whole of bytes, leaving this decoder as it was: safe to call from
    // several threads at once.
    QChar *DecodeAll(QByteArrayView bytes, QChar *out) const;

    // What a scan of the bytes themselves may rely on in this code page, so that it finds the
    // same as a scan of the decoded text:
    // every byte below 0x80 stands for that ASCII character and is never part of another one;
    bool KeepsAscii() const;
    // the bytes of CR and LF stand for CR and LF alone, so lines may be split on bytes;
    bool BreaksStandAlone() const;
    // in a code page of one- and two-byte characters, the number of bytes (1 or 2) of the
    // character at offset at of bytes that start on a character boundary; 1 elsewhere.
    qsizetype CharacterBytes(QByteArrayView bytes, qsizetype at) const;

private:
    QChar *DecodeWithTables(QByteArrayView bytes, QChar *out, int &pendingLead) const;

    const TSingleByteTables *FTables = nullptr;
    const TDoubleByteTables *FDoubleTables = nullptr;
    QByteArray FCodePage;
    QStringDecoder FDecoder; // code pages that neither table covers
    int FPendingLead = -1;
};

class TCodePageEncoder {
public:
    explicit TCodePageEncoder(const QByteArray &codePage);
    // Appends the encoded text to out. Callers do not split a surrogate pair between calls.
    void Encode(QStringView text, QByteArray &out);
    // Whether every character of text survives encoding and decoding unchanged.
    bool CanEncode(QStringView text);

private:
    bool RoundTrips(QStringView text, QByteArray &encoded);

    const TSingleByteTables *FTables = nullptr;
    const TDoubleByteTables *FDoubleTables = nullptr;
    QByteArray FCodePage;
};
