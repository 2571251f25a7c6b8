#include "model/Utf8Check.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>

namespace {

// Pieces of text: characters of every length, and bytes or sequences that are no UTF-8.
const char *const ValidPieces[] = {
    "a",
    " ",
    "Tag",
    "\xD0\x9F",
    "\xD1\x8F",
    "\xC2\x80",
    "\xDF\xBF",
    "\xE2\x84\x96",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF4\x8F\xBF\xBF",
};
const char *const InvalidPieces[] = {
    "\x80",
    "\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xC2",
    "\xDF",
    "\xE0\x80\x80",
    "\xED\xA0\x80",
    "\xE2\x84",
    "\xF0\x80\x80\x80",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xFF",
};

// Both checks, and the offset the load reports, agree on the bytes.
void ExpectAgreement(const QByteArray &bytes)
{
    const bool valid = QByteArrayView(bytes).isValidUtf8();
    ASSERT_EQ(IsValidUtf8(bytes), valid) << bytes.toHex(' ').toStdString();
    ASSERT_EQ(FirstInvalidUtf8(bytes) < 0, valid) << bytes.toHex(' ').toStdString();
}

// Random texts, mostly ASCII and two-byte characters as a Russian map is, so that whole blocks of
// sixteen take the quick way and pieces of every other kind fall on every place of a block.
TEST(Utf8Check, AgreesWithQtOnRandomTexts)
{
    std::mt19937 random(20261217);
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        const int pieces = int(random() % 120);
        const bool withInvalid = round % 3 == 0;
        for (int i = 0; i < pieces; ++i) {
            const unsigned kind = random() % 100;
            if (withInvalid && kind < 2)
                bytes += InvalidPieces[random() % std::size(InvalidPieces)];
            else if (kind < 45)
                bytes += ValidPieces[random() % 3];
            else if (kind < 90)
                bytes += ValidPieces[3 + random() % 4];
            else
                bytes += ValidPieces[random() % std::size(ValidPieces)];
        }
        ExpectAgreement(bytes);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Characters cut or continued across the edge of a block of sixteen, at both ends of the text.
TEST(Utf8Check, BlockEdges)
{
    const QByteArray ascii(15, 'a'),
        cyrillic = "\xD0\x9F\xD0\x9F\xD0\x9F\xD0\x9F\xD0\x9F\xD0\x9F\xD0\x9F";
    const QByteArray cases[] = {
        ascii + "\xD0\x9F" + ascii,              // a lead closing a block, continued in the next
        ascii + "\xD0" + ascii + "a",            // ... cut short by ASCII
        ascii + "\xD0",                          // ... by the end of the text
        ascii + "\xE2\x84\x96" + cyrillic,       // a three-byte character across the edge
        ascii + "\xE2\x84" + cyrillic,           // ... cut short by a two-byte one
        QByteArray(16, 'a') + "\x9F" + cyrillic, // a continuation opening a block
        "a" + cyrillic + "\x9F" + cyrillic,      // one too many inside a block
        cyrillic + "a" + cyrillic + "a",         // two blocks of two-byte characters
        "\xD0" + cyrillic + "a",                 // a lead followed by a lead
    };
    for (const QByteArray &bytes : cases)
        ExpectAgreement(bytes);
}

} // namespace
