/*
 * Turns a POSIX locale name into a Windows code page's codec name. The locale name is cut into
 * language, territory and modifier, then the language is tested from top to bottom and the first
 * match returns. Each branch picks only a number, which CodePageName spells out, so the codec
 * spellings stay in one place.
 */
#include "model/AnsiCodePage.h"

#include <initializer_list>

namespace {

bool IsOneOf(std::string_view value, std::initializer_list<std::string_view> set)
{
    for (std::string_view item : set)
        if (value == item)
            return true;
    return false;
}

} // namespace

std::string CodePageName(unsigned codePage)
{
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 65001: // Windows set to use UTF-8 for programs without Unicode
        return "UTF-8";
    // The number is not checked: 874 gives "windows-874", and an unknown one gives a name in the
    // same form.
    default:
        return "windows-" + std::to_string(codePage);
    }
}

std::string AnsiCodePageForLocale(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier]
    std::string_view modifier;
    // The modifier goes first because it stands last: "sr_RS.UTF-8@latin" leaves "sr_RS.UTF-8",
    // then "sr_RS" once the codeset is cut, and ends at 1250.
    if (const auto at = localeName.find('@'); at != std::string_view::npos) {
        modifier = localeName.substr(at + 1);
        localeName = localeName.substr(0, at);
    }
    if (const auto dot = localeName.find('.'); dot != std::string_view::npos)
        localeName = localeName.substr(0, dot);
    std::string_view language = localeName;
    std::string_view territory;
    // Without a separator the territory stays empty. A script name, as in "uz-Cyrl", lands in it
    // too.
    if (const auto bar = localeName.find_first_of("_-"); bar != std::string_view::npos) {
        language = localeName.substr(0, bar);
        territory = localeName.substr(bar + 1);
    }

    // Comes after the codeset is cut, so that "C.UTF-8" is seen as "C".
    if (language.empty() || language == "C" || language == "POSIX")
        return CodePageName(1251);
    if (language == "sr" || language == "az" || language == "uz") {
        // Serbian is written in Cyrillic unless the Latin script is named; Azeri and Uzbek the
        // other way round.
        const bool latin = modifier == "latin" || territory == "Latn";
        const bool cyrillic = modifier == "cyrillic" || territory == "Cyrl";
        if (language == "sr")
            return CodePageName(latin ? 1250 : 1251);
        // "az_AZ" names no script and gives 1254; "uz_UZ@cyrillic" gives 1251.
        return CodePageName(cyrillic ? 1251 : 1254);
    }
    if (IsOneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "tg", "ba"}))
        return CodePageName(1251);
    if (IsOneOf(language, {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "bs"}))
        return CodePageName(1250);
    if (language == "el")
        return CodePageName(1253);
    if (language == "tr")
        return CodePageName(1254);
    if (IsOneOf(language, {"he", "iw", "yi"}))
        return CodePageName(1255);
    if (IsOneOf(language, {"ar", "fa", "ur"}))
        return CodePageName(1256);
    if (IsOneOf(language, {"et", "lv", "lt"}))
        return CodePageName(1257);
    if (language == "vi")
        return CodePageName(1258);
    if (language == "th")
        return CodePageName(874);
    if (language == "ja")
        return CodePageName(932);
    if (language == "ko")
        return CodePageName(949);
    // Plain "zh" has an empty territory and so gets 936, like "zh_CN".
    if (language == "zh")
        return CodePageName(IsOneOf(territory, {"TW", "HK", "MO", "Hant"}) ? 950 : 936);
    // Western European languages, and languages Windows keeps only in Unicode.
    return CodePageName(1252);
}
