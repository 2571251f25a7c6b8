#pragma once

#include <memory>
#include <string_view>

// One code page of the system's own converter, asked about one character at a time: ICU on Linux
// (through Qt), Windows' own conversion functions there. The code-page tables that read and write
// maps are built from it, exact round trips only, so that the same bytes give the same text and
// the same text the same bytes wherever the two systems agree on the code page.
class TCodePageConversion {
public:
    // codePage as the converters name it: "windows-1251", "Shift_JIS", "GBK", "KOI8-R", ...
    explicit TCodePageConversion(std::string_view codePage);
    ~TCodePageConversion();
    TCodePageConversion(const TCodePageConversion &) = delete;
    TCodePageConversion &operator=(const TCodePageConversion &) = delete;

    // Whether the system knows the code page.
    bool IsValid() const;
    // Whether every character of the code page takes one byte.
    bool IsSingleByte() const;
    // The one character of the basic plane that bytes (one or two) stand for and that encodes
    // back to exactly those bytes, with no best fit and no substitute; 0 when there is none (the
    // byte 0 itself is never asked about).
    char16_t RoundTrip(std::string_view bytes) const;

private:
    struct TConverter;
    std::unique_ptr<TConverter> FConverter;
};
