#pragma once

// The rules by which the tag scan reads a map line, written once for decoded text (char16_t)
// and for the bytes of an encoding whose ASCII bytes always stand for ASCII characters (char):
// the rules look only at ASCII characters, so both read the same tags and device paths.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace TagScan {

template <typename Char> using TView = std::basic_string_view<Char>;

// An ASCII word as a template argument, spelled in either kind of unit.
template <std::size_t N> struct TAscii {
    char Text[N];
    constexpr TAscii(const char (&text)[N]) { std::copy_n(text, N, Text); }
};
template <typename Char, TAscii Ascii> struct TWordUnits {
    static constexpr auto Units = [] {
        std::array<Char, sizeof(Ascii.Text) - 1> units{};
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i] = Char(Ascii.Text[i]);
        return units;
    }();
};
template <typename Char, TAscii Ascii>
inline constexpr TView<Char> Word{TWordUnits<Char, Ascii>::Units.data(),
                                  TWordUnits<Char, Ascii>::Units.size()};

// The storage the scan writes paths into: QString for text, QByteArray for bytes.
inline TView<char16_t> ViewOf(QStringView text)
{
    return {text.utf16(), std::size_t(text.size())};
}
inline TView<char> ViewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}
inline void Append(QString &to, TView<char16_t> units)
{
    to.append(reinterpret_cast<const QChar *>(units.data()), qsizetype(units.size()));
}
inline void Append(QByteArray &to, TView<char> units)
{
    to.append(units.data(), qsizetype(units.size()));
}
inline char16_t *UnitsOf(QString &text)
{
    return reinterpret_cast<char16_t *>(text.data());
}
inline char *UnitsOf(QByteArray &bytes)
{
    return bytes.data();
}

// The part before the first delimiter; text keeps what follows it, or becomes empty when the
// delimiter does not occur.
template <typename Char> TView<Char> CutBefore(TView<Char> &text, TView<Char> delimiter)
{
    const std::size_t at = text.find(delimiter);
    if (at == TView<Char>::npos) {
        const TView<Char> whole = text;
        text = {};
        return whole;
    }
    const TView<Char> before = text.substr(0, at);
    text.remove_prefix(at + delimiter.size());
    return before;
}

// Calls take(tag) for every map tag a line carries, in their order: each element form (the text
// after the "Tag>" that follows a "<Tag", up to the next "</Tag") and each pipe form (the text
// after the "Tag|:|" that follows a "|Tag", up to the next "|"); a tag not closed runs to the end
// of the line. Every tag counts: a server that only a line's second tag names is in use.
template <typename Char, typename TTake> void ForEachTagOfLine(TView<Char> line, TTake &&take)
{
    constexpr std::size_t none = TView<Char>::npos;
    std::size_t from = 0;
    for (;;) {
        // The first "<Tag" or "|Tag" at or after from: the first "Tag" after it behind a "<" or
        // a "|". "Tag" is rare in a line, while "|" separates every field of a pipe line.
        std::size_t word = line.find(Word<Char, "Tag">, from + 1);
        while (word != none && line[word - 1] != Char('<') && line[word - 1] != Char('|'))
            word = line.find(Word<Char, "Tag">, word + 1);
        if (word == none)
            return;
        const std::size_t opener = word - 1;
        const bool isElement = line[opener] == Char('<');
        const TView<Char> open = isElement ? Word<Char, "Tag>"> : Word<Char, "Tag|:|">;
        const TView<Char> close = isElement ? Word<Char, "</Tag"> : Word<Char, "|">;
        const std::size_t start = line.find(open, opener + 1);
        if (start == none) {
            // An opener without its tag gives nothing; a later one still may.
            from = opener + 4;
            continue;
        }
        const std::size_t begin = start + open.size();
        const std::size_t end = line.find(close, begin);
        take(line.substr(begin, (end == none ? line.size() : end) - begin));
        if (end == none)
            return;
        from = end + close.size();
    }
}

// Appends text to out with id in place of its first brace pair and what it holds (to the end
// of the text when no "}" follows); appends nothing and returns false when text holds no "{".
template <typename Char, typename TText>
bool AppendWithServerId(TText &out, TView<Char> text, TView<Char> id)
{
    const std::size_t open = text.find(Char('{'));
    if (open == TView<Char>::npos)
        return false;
    const std::size_t close = text.find(Char('}'), open + 1);
    Append(out, text.substr(0, open));
    Append(out, id);
    if (close != TView<Char>::npos)
        Append(out, text.substr(close + 1));
    return true;
}

// The device path of a tag, as TOPCTagHelper::Init(tag) and GetDeviceConc2() give it, into
// path (empty when the tag gives none), reusing the storage of path and scratch.
template <typename Char, typename TText>
void DevicePathOf(TView<Char> tag, TText &path, TText &scratch)
{
    path.resize(0);
    // Work on the tag with its server identity collapsed, as Init does.
    scratch.resize(0);
    const TView<Char> text =
        AppendWithServerId(scratch, tag, Word<Char, "{...}">) ? ViewOf(scratch) : tag;
    constexpr std::size_t none = TView<Char>::npos;

    // Positions of the separators: the first ".", the "." of the first "]." after it, then every
    // "." after that. Element i ends at separator i.
    QVarLengthArray<std::size_t, 16> separators;
    const std::size_t firstDot = text.find(Char('.'));
    if (firstDot == none || firstDot + 1 == text.size())
        return;
    std::size_t serverEnd = text.find(Char(']'), firstDot + 1);
    while (serverEnd != none && (serverEnd + 1 == text.size() || text[serverEnd + 1] != Char('.')))
        serverEnd = text.find(Char(']'), serverEnd + 1);
    if (serverEnd == none || serverEnd + 2 == text.size())
        return;
    separators.append(firstDot);
    separators.append(serverEnd + 1);
    for (std::size_t at = text.find(Char('.'), serverEnd + 2); at != none;
         at = text.find(Char('.'), at + 1))
        separators.append(at);
    // A trailing "." ends the last element without starting another.
    const bool trailingDot = separators.back() + 1 == text.size();
    const qsizetype elementCount = separators.size() + (trailingDot ? 0 : 1);

    qsizetype k = elementCount - 2; // the element before the value name; at least 1
    if (k >= 2) {
        const std::size_t begin = separators[k - 1] + 1;
        if (text.substr(begin, separators[k] - begin) == Word<Char, "System">)
            --k;
    }
    Append(path, text.substr(0, separators[k]));
    Char *out = UnitsOf(path);
    for (qsizetype s = 0; s < k; ++s)
        out[separators[s]] = Char('~');
}

// What of a tag decides its device path when the tag is one of a run of values of the same
// device: the tag up to its last ".", which every tag of the run shares. Two tags with the same
// key give the same DevicePathOf, as long as what follows the key holds no "{", "}" or "]" and is
// not empty (that part takes no part in finding the server's brackets or the separators then).
// Empty where the tag does not qualify.
template <typename Char> TView<Char> DevicePathKeyOf(TView<Char> tag)
{
    const std::size_t lastDot = tag.rfind(Char('.'));
    if (lastDot == TView<Char>::npos || lastDot + 1 == tag.size())
        return {};
    for (const Char c : tag.substr(lastDot + 1))
        if (c == Char('{') || c == Char('}') || c == Char(']'))
            return {};
    return tag.substr(0, lastDot + 1);
}

} // namespace TagScan
