#include "model/CodePageCodec.h"

#include "model/CodePageConversion.h"

#include <QHash>
#include <QMutex>
#include <QStringEncoder>
#include <array>
#include <initializer_list>
#include <string_view>
#include <vector>

struct TSingleByteTables {
    std::array<char16_t, 256> ToUnicode{};
    // 0 for characters the code page cannot hold (U+0000 itself maps to byte 0).
    std::array<quint8, 65536> FromUnicode{};
    bool KeepsAscii = false;
    bool BreaksStandAlone = false;
};

// Every sequence of one or two bytes that decodes to one character of the basic plane and
// encodes back to the same bytes.
struct TDoubleByteTables {
    std::array<char16_t, 256> Single{};       // 0: no character of its own (byte 0 is U+0000)
    std::array<bool, 256> Lead{};             // starts two-byte characters
    std::vector<char16_t> Pair;               // lead << 8 | trail; 0: none
    std::array<quint16, 65536> FromUnicode{}; // a byte, or lead << 8 | trail; 0: none
    bool BreaksStandAlone = false;
};

namespace {

constexpr char Unmappable = '?';

char16_t Escaped(quint8 byte)
{
    return char16_t(0xDC00 + byte);
}

// Tables of the code page, or nullptr when it is not a single-byte code page the system knows.
std::unique_ptr<TSingleByteTables> BuildTables(const QByteArray &codePage)
{
    const TCodePageConversion conversion(codePage.toStdString());
    if (!conversion.IsValid() || !conversion.IsSingleByte())
        return nullptr;
    auto tables = std::make_unique<TSingleByteTables>();
    for (int b = 0; b < 256; ++b) {
        // Only exact round trips enter the tables: no best fit, no substitute byte.
        const char byte = char(b);
        const char16_t c = b == 0 ? 0 : conversion.RoundTrip(std::string_view(&byte, 1));
        if (b == 0 || (c != 0 && tables->FromUnicode[c] == 0)) {
            tables->ToUnicode[size_t(b)] = c;
            tables->FromUnicode[c] = quint8(b);
            continue;
        }
        // A byte the code page leaves undefined (or a second byte for one character) stands for
        // itself as the lone surrogate U+DC00 + byte, so that a map is saved as it was read.
        const char16_t escaped = Escaped(quint8(b));
        tables->ToUnicode[size_t(b)] = escaped;
        tables->FromUnicode[escaped] = quint8(b);
    }
    tables->KeepsAscii = true;
    for (int b = 0; b < 0x80; ++b)
        tables->KeepsAscii = tables->KeepsAscii && tables->ToUnicode[size_t(b)] == b;
    // Each byte is a character of its own, and no two bytes decode to the same character.
    tables->BreaksStandAlone = tables->ToUnicode['\r'] == u'\r' && tables->ToUnicode['\n'] == u'\n';
    return tables;
}

// Tables of a code page whose characters take one or two bytes, or nullptr when the system does
// not know it.
std::unique_ptr<TDoubleByteTables> BuildDoubleByteTables(const QByteArray &codePage)
{
    const TCodePageConversion conversion(codePage.toStdString());
    if (!conversion.IsValid())
        return nullptr;
    // The one character the bytes stand for, when they give it back; 0 otherwise.
    const auto character = [&](std::initializer_list<char> bytes) {
        return conversion.RoundTrip(std::string_view(bytes.begin(), bytes.size()));
    };
    auto tables = std::make_unique<TDoubleByteTables>();
    tables->Pair.assign(65536, 0);
    for (int lead = 0; lead < 256; ++lead) {
        const char16_t single = lead == 0 ? 0 : character({char(lead)});
        if (single != 0 || lead == 0) {
            tables->Single[size_t(lead)] = single;
            if (tables->FromUnicode[single] == 0)
                tables->FromUnicode[single] = quint16(lead);
            continue;
        }
        for (int trail = 1; trail < 256; ++trail) {
            const quint16 bytes = quint16(lead << 8 | trail);
            const char16_t c = character({char(lead), char(trail)});
            if (c == 0 || tables->FromUnicode[c] != 0)
                continue;
            tables->Lead[size_t(lead)] = true;
            tables->Pair[bytes] = c;
            tables->FromUnicode[c] = bytes;
        }
    }
    for (int byte = 0x80; byte < 256; ++byte)
        tables->FromUnicode[Escaped(quint8(byte))] = quint16(byte);
    tables->BreaksStandAlone = tables->Single['\r'] == u'\r' && tables->Single['\n'] == u'\n' &&
                               tables->FromUnicode[u'\r'] == '\r' &&
                               tables->FromUnicode[u'\n'] == '\n';
    for (int lead = 0; lead < 256 && tables->BreaksStandAlone; ++lead)
        tables->BreaksStandAlone =
            !tables->Lead[size_t(lead)] || (tables->Pair[size_t(lead << 8 | '\r')] == 0 &&
                                            tables->Pair[size_t(lead << 8 | '\n')] == 0);
    return tables;
}

// The tables of a code page, built on first use and kept for the life of the process.
template <typename TTables>
const TTables *CachedTables(const QByteArray &codePage,
                            std::unique_ptr<TTables> (*build)(const QByteArray &))
{
    static QMutex mutex;
    static QHash<QByteArray, std::shared_ptr<const TTables>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(codePage);
    if (it == cache.end())
        it = cache.insert(codePage, build(codePage));
    return it->get();
}

const TDoubleByteTables *DoubleByteTables(const QByteArray &codePage)
{
    return CachedTables(codePage, BuildDoubleByteTables);
}

const TSingleByteTables *SingleByteTables(const QByteArray &codePage)
{
    return CachedTables(codePage, BuildTables);
}

} // namespace

TCodePageDecoder::TCodePageDecoder(const QByteArray &codePage)
    : FTables(SingleByteTables(codePage)), FCodePage(codePage)
{
    if (!FTables)
        FDoubleTables = DoubleByteTables(codePage);
    if (!FTables && !FDoubleTables)
        FDecoder = QStringDecoder(codePage.constData());
}

qsizetype TCodePageDecoder::RequiredSpace(qsizetype bytes) const
{
    return FTables || FDoubleTables ? bytes + 1 : FDecoder.requiredSpace(bytes);
}

QChar *TCodePageDecoder::Decode(QByteArrayView bytes, QChar *out)
{
    if (!FTables && !FDoubleTables)
        return FDecoder.appendToBuffer(out, bytes);
    return DecodeWithTables(bytes, out, FPendingLead);
}

QChar *TCodePageDecoder::DecodeWithTables(QByteArrayView bytes, QChar *out, int &pendingLead) const
{
    if (FTables) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(FTables->ToUnicode[quint8(bytes[i])]);
        return out + bytes.size();
    }
    const TDoubleByteTables &tables = *FDoubleTables;
    for (const char c : bytes) {
        const quint8 byte = quint8(c);
        if (pendingLead >= 0) {
            const char16_t pair = tables.Pair[size_t(pendingLead << 8 | byte)];
            const quint8 lead = quint8(pendingLead);
            pendingLead = -1;
            if (pair != 0) {
                *out++ = QChar(pair);
                continue;
            }
            *out++ = QChar(Escaped(lead)); // then the byte on its own
        }
        if (tables.Single[byte] != 0 || byte == 0)
            *out++ = QChar(tables.Single[byte]);
        else if (tables.Lead[byte])
            pendingLead = byte;
        else
            *out++ = QChar(Escaped(byte));
    }
    return out;
}

QChar *TCodePageDecoder::Finish(QChar *out)
{
    if (FPendingLead >= 0)
        *out++ = QChar(Escaped(quint8(FPendingLead)));
    FPendingLead = -1;
    return out;
}

QChar *TCodePageDecoder::DecodeAll(QByteArrayView bytes, QChar *out) const
{
    if (!FTables && !FDoubleTables) {
        QStringDecoder decoder(FCodePage.constData());
        return decoder.appendToBuffer(out, bytes);
    }
    int pendingLead = -1;
    out = DecodeWithTables(bytes, out, pendingLead);
    if (pendingLead >= 0)
        *out++ = QChar(Escaped(quint8(pendingLead)));
    return out;
}

bool TCodePageDecoder::KeepsAscii() const
{
    return FTables && FTables->KeepsAscii;
}

bool TCodePageDecoder::BreaksStandAlone() const
{
    return FTables ? FTables->BreaksStandAlone : FDoubleTables && FDoubleTables->BreaksStandAlone;
}

qsizetype TCodePageDecoder::CharacterBytes(QByteArrayView bytes, qsizetype at) const
{
    if (!FDoubleTables || at + 1 >= bytes.size())
        return 1;
    const quint8 lead = quint8(bytes[at]);
    // As Decode reads them: a lead byte whose next byte makes no character stands alone.
    return FDoubleTables->Lead[lead] &&
                   FDoubleTables->Pair[size_t(lead << 8 | quint8(bytes[at + 1]))] != 0
               ? 2
               : 1;
}

TCodePageEncoder::TCodePageEncoder(const QByteArray &codePage)
    : FTables(SingleByteTables(codePage)), FCodePage(codePage)
{
    if (!FTables)
        FDoubleTables = DoubleByteTables(codePage);
}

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
    if (FDoubleTables) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const quint16 bytes = FDoubleTables->FromUnicode[c];
            if (bytes == 0 && c != 0) {
                out.append(Unmappable);
                if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                    text[i + 1].isLowSurrogate())
                    ++i;
            } else if (bytes < 0x100) {
                out.append(char(bytes));
            } else {
                out.append(char(bytes >> 8)).append(char(bytes & 0xFF));
            }
        }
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
    if (FDoubleTables) {
        for (QChar c : text)
            if (FDoubleTables->FromUnicode[c.unicode()] == 0 && !c.isNull())
                return false;
        return true;
    }
    QByteArray encoded;
    return RoundTrips(text, encoded);
}
