/*
 * Compares process names by their last path component, then whole, folding ASCII letters only, so
 * the locale has no influence.
 */
#include "support/ProcessCheck.h"

namespace {

bool EqualAsciiUpper(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::string_view FileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

bool ProcessNameMatches(std::string_view exeName, std::string_view name)
{
    // The whole-entry test is what lets a wanted name containing a separator match, as
    // "/usr/bin/app" does.
    return EqualAsciiUpper(FileNamePart(exeName), name) || EqualAsciiUpper(exeName, name);
}
