#include "model/CodePageCodec.h"

#include <QHash>
#include <QMutex>
#include <QStringEncoder>
#include <array>

struct TSingleByteTables {
    std::array<char16_t, 256> ToUnicode{};
    // 0 for characters the code page cannot hold (U+0000 itself maps to byte 0).
    std::array<quint8, 65536> FromUnicode{};
};

namespace {

constexpr char Unmappable = '?';

// Tables of the code page, or nullptr when it is not a single-byte code page that ICU knows.
std::unique_ptr<TSingleByteTables> BuildTables(const QByteArray &codePage)
{
    QStringDecoder probe(codePage.constData(), QStringConverter::Flag::Stateless);
    QStringEncoder encoder(codePage.constData(), QStringConverter::Flag::Stateless);
    if (!probe.isValid() || !encoder.isValid())
        return nullptr;
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString decoded = probe.decode(all);
    if (decoded.size() != 256)
        return nullptr; // lead bytes combine: a multi-byte code page
    auto tables = std::make_unique<TSingleByteTables>();
    for (int b = 0; b < 256; ++b) {
        const char16_t c = decoded[b].unicode();
        if (QChar::isSurrogate(c))
            return nullptr;
        // Only exact round trips enter the reverse table: no best fit, no substitute byte.
        const QByteArray back = encoder.encode(QStringView(&decoded.constData()[b], 1));
        if (c == 0 || (c != 0xFFFD && back.size() == 1 && quint8(back[0]) == b &&
                       tables->FromUnicode[c] == 0)) {
            tables->ToUnicode[b] = c;
            tables->FromUnicode[c] = quint8(b);
            continue;
        }
        // A byte the code page leaves undefined (or a second byte for one character) stands for
        // itself as the lone surrogate U+DC00 + byte, so that a map is saved as it was read.
        const char16_t escaped = char16_t(0xDC00 + b);
        tables->ToUnicode[b] = escaped;
        tables->FromUnicode[escaped] = quint8(b);
    }
    return tables;
}

const TSingleByteTables *SingleByteTables(const QByteArray &codePage)
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const TSingleByteTables>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(codePage);
    if (it == cache.end())
        it = cache.insert(codePage, BuildTables(codePage));
    return it->get();
}

} // namespace

TCodePageDecoder::TCodePageDecoder(const QByteArray &codePage) : FTables(SingleByteTables(codePage))
{
    if (!FTables)
        FDecoder = QStringDecoder(codePage.constData());
}

qsizetype TCodePageDecoder::RequiredSpace(qsizetype bytes) const
{
    return FTables ? bytes : FDecoder.requiredSpace(bytes);
}

QChar *TCodePageDecoder::Decode(QByteArrayView bytes, QChar *out)
{
    if (!FTables)
        return FDecoder.appendToBuffer(out, bytes);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(FTables->ToUnicode[quint8(bytes[i])]);
    return out + bytes.size();
}

TCodePageEncoder::TCodePageEncoder(const QByteArray &codePage)
    : FTables(SingleByteTables(codePage)), FCodePage(codePage)
{}

// Encodes text with ICU and tells whether decoding the bytes gives the text back.
bool TCodePageEncoder::RoundTrips(QStringView text, QByteArray &encoded)
{
    QStringEncoder encoder(FCodePage.constData(), QStringConverter::Flag::Stateless);
    QStringDecoder decoder(FCodePage.constData(), QStringConverter::Flag::Stateless);
    encoded = encoder.encode(text);
    const QString decoded = decoder.decode(encoded);
    return !encoder.hasError() && !decoder.hasError() && QStringView(decoded) == text;
}

void TCodePageEncoder::Encode(QStringView text, QByteArray &out)
{
    if (FTables) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char *dest = out.data() + start;
        qsizetype n = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const quint8 b = FTables->FromUnicode[c];
            if (b != 0 || c == 0) {
                dest[n++] = char(b);
                continue;
            }
            dest[n++] = Unmappable;
            // One "?" for a whole character outside the basic plane.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out.resize(start + n);
        return;
    }
    QByteArray encoded;
    if (RoundTrips(text, encoded)) {
        out.append(encoded);
        return;
    }
    // Some character does not survive: go character by character.
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        if (RoundTrips(text.sliced(i, length), encoded))
            out.append(encoded);
        else
            out.append(Unmappable);
        i += length;
    }
}

bool TCodePageEncoder::CanEncode(QStringView text)
{
    if (FTables) {
        for (QChar c : text)
            if (FTables->FromUnicode[c.unicode()] == 0 && !c.isNull())
                return false;
        return true;
    }
    QByteArray encoded;
    return RoundTrips(text, encoded);
}
