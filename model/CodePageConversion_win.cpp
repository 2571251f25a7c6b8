// Code pages through Windows' own conversion functions.
#include "model/CodePageConversion.h"

#include <windows.h>

#include <cstring>
#include <string>

struct TCodePageConversion::TConverter {
    UINT CodePage = 0; // 0: unknown
};

namespace {

// The number of a code page named as ICU and Qt name it.
UINT CodePageNumber(std::string_view name)
{
    // Gives 0 where the prefix differs, no digit follows it or something other than a digit does.
    const auto numberAfter = [&](std::string_view prefix) -> UINT {
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            return 0;
        UINT number = 0;
        for (const char c : name.substr(prefix.size())) {
            // The limit is checked before a digit is added, so number never exceeds 1000009 and
            // cannot wrap.
            if (c < '0' || c > '9' || number > 100000)
                return 0;
            number = number * 10 + UINT(c - '0');
        }
        return number;
    };
    static constexpr struct {
        std::string_view Name;
        UINT Number;
    } named[] = {
        {"Shift_JIS", 932}, {"GBK", 936},      {"Big5", 950},
        {"KOI8-R", 20866},  {"KOI8-U", 21866}, {"IBM866", 866},
    };
    // The match is exact, case included: "gbk" finds nothing here and ends as 0.
    for (const auto &entry : named)
        if (entry.Name == name)
            return entry.Number;
    if (const UINT number = numberAfter("windows-"))
        return number;
    // ISO-8859-5 becomes 28595; part 16 is out of range and counts as unknown.
    if (const UINT part = numberAfter("ISO-8859-"); part >= 1 && part <= 15)
        return 28590 + part;
    return 0;
}

} // namespace

TCodePageConversion::TCodePageConversion(std::string_view codePage)
    : FConverter(std::make_unique<TConverter>())
{
    const UINT number = CodePageNumber(codePage);
    // A number Windows does not accept leaves the field at 0, which makes IsValid false and
    // RoundTrip give 0.
    if (number != 0 && IsValidCodePage(number))
        FConverter->CodePage = number;
}

TCodePageConversion::~TCodePageConversion() = default;

bool TCodePageConversion::IsValid() const
{
    return FConverter->CodePage != 0;
}

bool TCodePageConversion::IsSingleByte() const
{
    CPINFO info{};
    return IsValid() && GetCPInfo(FConverter->CodePage, &info) && info.MaxCharSize == 1;
}

char16_t TCodePageConversion::RoundTrip(std::string_view bytes) const
{
    // No more than two bytes are taken, the longest character of the double-byte code pages named
    // above.
    if (!IsValid() || bytes.empty() || bytes.size() > 2)
        return 0;
    wchar_t text[4];
    // With MB_ERR_INVALID_CHARS, bytes that stand for nothing make the call return 0 instead of a
    // replacement character, and the length check below rejects them.
    const int length = MultiByteToWideChar(FConverter->CodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                           int(bytes.size()), text, 4);
    // Two bytes that are a character each, such as "AB" in 1251, give length 2 and are rejected
    // here.
    if (length != 1 || (text[0] >= 0xD800 && text[0] <= 0xDFFF) || text[0] == 0xFFFD)
        return 0;
    // No best fit: a character the code page lacks must not come back as a look-alike, nor as
    // the default character.
    char back[8];
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(FConverter->CodePage, WC_NO_BEST_FIT_CHARS, text, 1, back,
                                         int(sizeof(back)), nullptr, &usedDefault);
    // A failed call returns size 0, which never equals the 1 or 2 bytes given; sizes are compared
    // first, so memcmp reads only bytes that were written.
    if (usedDefault || size != int(bytes.size()) || std::memcmp(back, bytes.data(), bytes.size()))
        return 0;
    return char16_t(text[0]);
}
