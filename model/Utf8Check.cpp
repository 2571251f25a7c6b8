#include "model/Utf8Check.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

qsizetype FirstInvalidUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        quint8 low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0; // overlong
            else if (b == 0xED)
                high = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90; // overlong
            else if (b == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        const quint8 second = quint8(bytes[i + 1]);
        if (second < low || second > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((quint8(bytes[i + k]) & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

qsizetype Utf8SplitPoint(QByteArrayView bytes)
{
    for (qsizetype at = bytes.size() / 2; at < std::min(bytes.size(), bytes.size() / 2 + 4); ++at)
        if ((quint8(bytes[at]) & 0xC0) != 0x80)
            return at;
    return 0;
}

namespace {

bool QtSaysValid(const char *begin, const char *end)
{
    return QByteArrayView(begin, end - begin).isValidUtf8();
}

} // namespace

// Blocks of sixteen bytes are read at once. A block of ASCII alone needs no check; one of ASCII,
// leads of two-byte characters (C2-DF) and continuation bytes (80-BF) alone is valid exactly when
// each continuation byte follows a lead and each lead is followed by a continuation byte, which
// one shift of the block's masks tells. Everything else (a block with longer characters or bytes
// that never occur in UTF-8, or one that starts inside such a character) is left to Qt's check,
// in stretches that start and end on character boundaries, so that the whole is valid exactly
// when every block and stretch is.
bool IsValidUtf8(QByteArrayView bytes)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype stretch = 0; // the first byte not yet known to belong to valid characters
#ifdef __SSE2__
    // Whether the byte before the block, at stretch, is the lead of a two-byte character that
    // the block must continue; nothing before it is left unchecked then.
    bool leadOpen = false;
    const __m128i continuationBelow = _mm_set1_epi8(char(0xC0)),
                  leadAbove = _mm_set1_epi8(char(0xC1)), leadBelow = _mm_set1_epi8(char(0xE0));
    for (qsizetype at = 0; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        const auto high = unsigned(_mm_movemask_epi8(block));
        if (high == 0) {
            // ASCII alone: an open lead is cut short, and any stretch before ends here.
            if (leadOpen || (at > stretch && !QtSaysValid(data + stretch, data + at)))
                return false;
            stretch = at + 16;
            continue;
        }
        // Compared as signed bytes: 80-BF are -128 to -65, C2-DF -62 to -33.
        const auto continuation =
            unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(block, continuationBelow)));
        const auto lead = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(block, leadAbove), _mm_cmplt_epi8(block, leadBelow))));
        // Each continuation byte right after a lead, the first after the open lead if any: a
        // block that starts inside a character fails this too.
        if ((continuation | lead) != high ||
            continuation != (((lead << 1) | unsigned(leadOpen)) & 0xFFFF)) {
            leadOpen = false; // left to Qt's check, from stretch on
            continue;
        }
        // The block is valid from its first byte, which starts a character (or continues the
        // open lead): the stretch before it ends on a boundary.
        if (!leadOpen && at > stretch && !QtSaysValid(data + stretch, data + at))
            return false;
        leadOpen = (lead & 0x8000) != 0;
        stretch = at + 16 - (leadOpen ? 1 : 0);
    }
#endif
    return QtSaysValid(data + stretch, data + size);
}
