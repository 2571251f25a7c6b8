#include "model/CodePageConversion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The maps this program edits are Cyrillic: windows-1251 reads the same from the system's own
// converter on every platform (ICU on Linux, Windows' tables there), byte 0x98, which the code
// page leaves out, included as U+0098.
TEST(CodePageConversion, Windows1251UpperHalfIsTheSameEverywhere)
{
    const char16_t upper[64] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
        0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
        0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
        0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
        0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};
    const TCodePageConversion conversion("windows-1251");
    ASSERT_TRUE(conversion.IsValid());
    EXPECT_TRUE(conversion.IsSingleByte());
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        const char byte = char(b);
        // А..я fill 0xC0..0xFF in alphabetical order, the rest as listed.
        const char16_t wanted = b < 0x80   ? char16_t(b)
                                : b < 0xC0 ? upper[b - 0x80]
                                           : char16_t(0x0410 + b - 0xC0);
        EXPECT_EQ(conversion.RoundTrip(std::string_view(&byte, 1)), wanted);
    }
}

TEST(CodePageConversion, OneAndTwoByteCharactersOfEachKind)
{
    const struct {
        const char *codePage;
        std::string bytes;
        char16_t character; // 0: no character of its own
        bool singleByte;
    } cases[] = {
        {"windows-1250", "\x8A", 0x0160, true},
        {"windows-1252", "\x80", 0x20AC, true},
        {"windows-1252", "\x81", 0x0081, true},
        {"KOI8-R", "\xC1", 0x0430, true},
        {"Shift_JIS", "\x82\xA0", 0x3042, false},
        {"Shift_JIS", "\xA1", 0xFF61, false}, // a half-width katakana, one byte
        {"Shift_JIS", "\x82", 0, false},      // a lead byte alone
        {"GBK", "\xB0\xA1", 0x554A, false},
        {"windows-949", "\xB0\xA1", 0xAC00, false},
        {"Big5", "\xA4\x40", 0x4E00, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + std::to_string(c.bytes.size()) + " bytes");
        const TCodePageConversion conversion(c.codePage);
        ASSERT_TRUE(conversion.IsValid());
        EXPECT_EQ(conversion.IsSingleByte(), c.singleByte);
        EXPECT_EQ(conversion.RoundTrip(c.bytes), c.character);
    }
}

TEST(CodePageConversion, AnUnknownCodePageIsNotValid)
{
    const TCodePageConversion conversion("no-such-code-page");
    EXPECT_FALSE(conversion.IsValid());
    EXPECT_FALSE(conversion.IsSingleByte());
    EXPECT_EQ(conversion.RoundTrip("A"), 0);
}

} // namespace
