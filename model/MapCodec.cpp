/*
 * Converts map text between QString and the bytes of one encoding, and answers questions about
 * those bytes without decoding them. The constructor fixes the unit size and the ASCII and
 * two-byte flags, which the byte-level checks rely on afterwards. Decode and Encode pass through
 * the code page classes for Ansi and through Qt's converters otherwise, and EncodeExactly runs
 * both to detect loss.
 */
#include "model/MapCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

TMapCodec::TMapCodec(TMapEncoding encoding, const QByteArray &codePage, bool keepsFileBytes)
    : FEncoding(encoding), FCodePage(codePage), FKeepsFileBytes(keepsFileBytes)
{
    switch (encoding) {
    case TMapEncoding::Utf8:
        FKeepsAscii = true;
        break;
    case TMapEncoding::Utf16LE:
    case TMapEncoding::Utf16BE:
        FUnitBytes = 2;
        break;
    case TMapEncoding::Ansi:
        FCodePageDecoder.emplace(codePage);
        FKeepsAscii = FCodePageDecoder->KeepsAscii();
        FTwoByteCharacters = !FKeepsAscii;
        break;
    }
}

TMapCodec TMapCodec::ForFile(TMapEncoding encoding, const QByteArray &codePage)
{
    // When the code page's BreaksStandAlone is false, the codec works in UTF-8 with
    // FKeepsFileBytes false, so its bytes need not match the file's.
    if (encoding == TMapEncoding::Ansi && !TCodePageDecoder(codePage).BreaksStandAlone())
        return TMapCodec(TMapEncoding::Utf8, {}, false);
    return TMapCodec(encoding, codePage, true);
}

void TMapCodec::Decode(QByteArrayView bytes, QString &text) const
{
    if (FCodePageDecoder) {
        // Room is made for the longest possible result, and the text is cut to what was written.
        text.resize(FCodePageDecoder->RequiredSpace(bytes.size()));
        const QChar *end = FCodePageDecoder->DecodeAll(bytes, text.data());
        text.resize(end - text.constData());
        return;
    }
    // A U+FEFF at the start is a character of the map, not a byte-order mark: fromUtf8 would
    // take it off.
    if (FEncoding == TMapEncoding::Utf8 && !bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes);
        return;
    }
    // UTF-16 comes here, as does UTF-8 starting with EF BB BF; ConvertInitialBom keeps that mark
    // as a character.
    QStringDecoder decoder(FEncoding == TMapEncoding::Utf8      ? QStringDecoder::Utf8
                           : FEncoding == TMapEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                : QStringDecoder::Utf16BE,
                           QStringConverter::Flag::Stateless |
                               QStringConverter::Flag::ConvertInitialBom);
    text.resize(decoder.requiredSpace(bytes.size()));
    const QChar *end = decoder.appendToBuffer(text.data(), bytes);
    text.resize(end - text.constData());
}

QString TMapCodec::Decode(QByteArrayView bytes) const
{
    QString text;
    Decode(bytes, text);
    return text;
}

QByteArray TMapCodec::Encode(QStringView text) const
{
    QByteArray bytes;
    if (FEncoding == TMapEncoding::Ansi) {
        TCodePageEncoder(FCodePage).Encode(text, bytes);
        return bytes;
    }
    QStringEncoder encoder(FEncoding == TMapEncoding::Utf8      ? QStringEncoder::Utf8
                           : FEncoding == TMapEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                                : QStringEncoder::Utf16BE,
                           QStringConverter::Flag::Stateless);
    bytes.resize(encoder.requiredSpace(text.size()));
    const char *end = encoder.appendToBuffer(bytes.data(), text);
    bytes.resize(end - bytes.constData());
    return bytes;
}

std::optional<QByteArray> TMapCodec::EncodeExactly(QStringView text) const
{
    QByteArray bytes = Encode(text);
    // A lone surrogate, for example, comes back from UTF-8 as U+FFFD, so the texts differ and
    // nothing is returned.
    if (QStringView(Decode(bytes)) != text)
        return std::nullopt;
    return bytes;
}

QByteArrayView TMapCodec::LineBreak() const
{
    switch (FEncoding) {
    case TMapEncoding::Utf16LE:
        // The length is explicit because the literal holds zero bytes: counting up to the first
        // would give 1.
        return QByteArrayView("\r\0\n\0", 4);
    case TMapEncoding::Utf16BE:
        return QByteArrayView("\0\r\0\n", 4);
    case TMapEncoding::Utf8:
    case TMapEncoding::Ansi:
        break;
    }
    return "\r\n";
}

char16_t TMapCodec::Unit(const char *bytes, qsizetype at) const
{
    // Going through quint8 prevents sign extension: byte C0 must give 00C0, not FFC0.
    const auto byte = [&](qsizetype i) { return char16_t(quint8(bytes[i])); };
    switch (FEncoding) {
    case TMapEncoding::Utf16LE:
        return char16_t(byte(at) | byte(at + 1) << 8);
    case TMapEncoding::Utf16BE:
        return char16_t(byte(at) << 8 | byte(at + 1));
    case TMapEncoding::Utf8:
    case TMapEncoding::Ansi:
        break;
    }
    return byte(at);
}

bool TMapCodec::OnCharacterBoundaries(QByteArrayView line, qsizetype from, qsizetype to) const
{
    // Testing from is enough when the range holds whole units, since to is then even too.
    if (FUnitBytes == 2)
        return from % 2 == 0;
    if (!FTwoByteCharacters)
        return true; // UTF-8 finds itself only on boundaries; one byte is one character
    qsizetype at = 0;
    // Boundaries are found only by stepping from the line's start. With characters of 2, 1 and 2
    // bytes they are 0, 2, 3 and 5: the range 2 to 5 passes, while from 1 overshoots to 2 and
    // fails.
    while (at < from)
        at += FCodePageDecoder->CharacterBytes(line, at);
    if (at != from)
        return false;
    while (at < to)
        at += FCodePageDecoder->CharacterBytes(line, at);
    return at == to;
}
