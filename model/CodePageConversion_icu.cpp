// Code pages through Qt's converters, which ICU provides on Linux.
#include "model/CodePageConversion.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

// The converters are mutable because decoding and encoding change them, while the methods that use
// them are const.
struct TCodePageConversion::TConverter {
    QByteArray Name;
    mutable QStringDecoder Decoder;
    mutable QStringEncoder Encoder;
};

TCodePageConversion::TCodePageConversion(std::string_view codePage)
    : FConverter(std::make_unique<TConverter>())
{
    // The copy ends in a null, which a string view need not, and the converters read the name up
    // to it.
    FConverter->Name = QByteArray(codePage.data(), qsizetype(codePage.size()));
    // Stateless, so that a lead byte without its trail byte is not held over into the next call.
    FConverter->Decoder =
        QStringDecoder(FConverter->Name.constData(), QStringConverter::Flag::Stateless);
    FConverter->Encoder =
        QStringEncoder(FConverter->Name.constData(), QStringConverter::Flag::Stateless);
}

TCodePageConversion::~TCodePageConversion() = default;

bool TCodePageConversion::IsValid() const
{
    return FConverter->Decoder.isValid() && FConverter->Encoder.isValid();
}

bool TCodePageConversion::IsSingleByte() const
{
    if (!IsValid())
        return false;
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString decoded = FConverter->Decoder.decode(all);
    if (decoded.size() != 256)
        return false; // lead bytes combine
    // The two units of a surrogate pair could make up for bytes that combined, so a count of 256
    // is not enough.
    for (const QChar c : decoded)
        if (c.isSurrogate())
            return false;
    return true;
}

// Gives 0 for a failure, and also for a null byte that converts to U+0000.
char16_t TCodePageConversion::RoundTrip(std::string_view bytes) const
{
    const QByteArray encoded(bytes.data(), qsizetype(bytes.size()));
    const QString text = FConverter->Decoder.decode(encoded);
    if (text.size() != 1 || text[0].isSurrogate() || text[0] == QChar(0xFFFD))
        return 0;
    // Bytes that are a second spelling of a character encode back to other bytes and give 0.
    return QByteArray(FConverter->Encoder.encode(text)) == encoded ? text[0].unicode() : 0;
}
