/*
 * Records how a file's bytes were laid out and gives newly serialised XML the same layout. Detect
 * widens the raw bytes to 16-bit code units, whatever their width in the file, and reads the
 * layout off them. Apply and ApplyAroundRoot take libxml2's output through the same widening,
 * restore the line ends and join the units back to bytes in the recorded width, byte order and
 * mark. Apply lays out a whole document, while ApplyAroundRoot puts the saved prolog and epilog
 * around a root written alone.
 */
#include "XMLSourceLayout.h"

#include <QList>
#include <optional>

namespace {

using TUnit = TXMLSourceLayout::TUnit;

constexpr char16_t LineFeed = u'\n';
constexpr char16_t CarriageReturn = u'\r';

struct TCodeUnits {
    TUnit Unit = TUnit::Byte;
    bool HadByteOrderMark = false;
    QList<char16_t> Units;
};

// The prefix is a list of values so that it can hold zero bytes. The cast is needed because char
// may be signed, and 0xFF would then compare as -1.
bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : prefix)
        if (static_cast<unsigned char>(bytes[i++]) != c)
            return false;
    return true;
}

// Splits bytes into the code units in which line breaks and markup are written: single bytes for
// UTF-8 and the 8-bit code pages, 16-bit units for UTF-16. The byte-order mark is taken off.
// Unless sixteenBit says which, the width is told by the byte-order mark or the bytes of "<?".
TCodeUnits splitUnits(const QByteArray &bytes, std::optional<bool> sixteenBit = std::nullopt)
{
    TCodeUnits result;
    qsizetype start = 0;
    // A caller that knows the text is in single bytes passes false, and a leading FF FE then stays
    // in the text as two characters instead of being taken for a mark.
    const bool mayBeUtf16 = sixteenBit.value_or(true);
    if (mayBeUtf16 && startsWith(bytes, {0xFF, 0xFE})) {
        result = {TUnit::Utf16LE, true, {}};
        start = 2;
    } else if (mayBeUtf16 && startsWith(bytes, {0xFE, 0xFF})) {
        result = {TUnit::Utf16BE, true, {}};
        start = 2;
    } else if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        result.HadByteOrderMark = true;
        start = 3;
    } else if (sixteenBit.value_or(startsWith(bytes, {'<', 0, '?', 0}) ||
                                   startsWith(bytes, {0, '<', 0, '?'}))) {
        // Markup starts with "<", so a zero first byte means the high byte comes first: 00 3C is
        // big-endian, 3C 00 little-endian.
        result.Unit = !bytes.isEmpty() && bytes[0] == 0 ? TUnit::Utf16BE : TUnit::Utf16LE;
    }
    const auto byteAt = [&](qsizetype i) { return char16_t(static_cast<unsigned char>(bytes[i])); };
    if (result.Unit == TUnit::Byte) {
        for (qsizetype i = start; i < bytes.size(); ++i)
            result.Units.append(byteAt(i));
    } else {
        const bool bigEndian = result.Unit == TUnit::Utf16BE;
        // An odd byte at the end makes no unit and is left out.
        for (qsizetype i = start; i + 1 < bytes.size(); i += 2)
            result.Units.append(bigEndian ? char16_t(byteAt(i) << 8 | byteAt(i + 1))
                                          : char16_t(byteAt(i + 1) << 8 | byteAt(i)));
    }
    return result;
}

QByteArray joinUnits(const QList<char16_t> &units, TUnit unit, bool byteOrderMark)
{
    QByteArray bytes;
    const auto put = [&](char16_t u) {
        switch (unit) {
        case TUnit::Byte:
            bytes.append(char(u));
            break;
        case TUnit::Utf16LE:
            bytes.append(char(u & 0xFF)).append(char(u >> 8));
            break;
        case TUnit::Utf16BE:
            bytes.append(char(u >> 8)).append(char(u & 0xFF));
            break;
        }
    };
    if (byteOrderMark) {
        // In the 16-bit forms the mark goes through put like any other unit, so 0xFEFF comes out
        // as FF FE or FE FF to suit the byte order.
        if (unit == TUnit::Byte)
            bytes.append("\xEF\xBB\xBF");
        else
            put(0xFEFF);
    }
    for (char16_t u : units)
        put(u);
    return bytes;
}

bool isXmlSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

} // namespace

TXMLSourceLayout TXMLSourceLayout::Detect(const QByteArray &raw)
{
    const TCodeUnits source = splitUnits(raw);
    const QList<char16_t> &u = source.Units;

    TXMLSourceLayout layout;
    layout.Unit = source.Unit;
    layout.HasByteOrderMark = source.HadByteOrderMark;
    const QList<char16_t> declarationStart{u'<', u'?', u'x', u'm', u'l'};
    layout.HasDeclaration = u.size() > 5 && u.mid(0, 5) == declarationStart && isXmlSpace(u[5]);

    qsizetype crLf = 0;
    qsizetype loneLf = 0;
    for (qsizetype i = 0; i < u.size(); ++i) {
        if (u[i] != LineFeed)
            continue;
        if (i > 0 && u[i - 1] == CarriageReturn)
            ++crLf;
        else
            ++loneLf;
    }
    // The majority decides for the whole file, and a tie counts as plain line feeds: 3 CRLF
    // against 1 LF gives CRLF, 2 against 2 gives LF. A carriage return alone is not counted.
    layout.CrLfLineEnds = crLf > loneLf;
    layout.EndsWithLineBreak = !u.isEmpty() && (u.last() == LineFeed || u.last() == CarriageReturn);
    layout.Frame = TXMLSourceFrame::Scan(u);
    return layout;
}

QByteArray TXMLSourceLayout::Apply(const QByteArray &serialised, const QByteArray &prefix) const
{
    // libxml2 writes in the encoding it read, so in code units of the same width, though UTF-16
    // may come out in the other byte order or with another byte-order mark.
    const TCodeUnits written = splitUnits(serialised, Unit != TUnit::Byte);

    QList<char16_t> units;
    // The sixteenth is only a guess at the carriage returns to be added; the list grows if there
    // are more.
    units.reserve(prefix.size() + written.Units.size() + written.Units.size() / 16);
    QList<char16_t> all;
    for (char c : prefix)
        all.append(char16_t(c));
    all.append(written.Units);
    // The prefix is joined on before this loop, so its line feeds get carriage returns too.
    for (char16_t c : std::as_const(all)) {
        if (c == LineFeed && CrLfLineEnds)
            units.append(CarriageReturn);
        units.append(c);
    }
    // Takes off one final line break if the file had none. With CRLF line ends the loop above has
    // made it two units, so <a/> followed by CR LF loses both.
    if (!EndsWithLineBreak && !units.isEmpty() && units.last() == LineFeed) {
        units.removeLast();
        if (!units.isEmpty() && units.last() == CarriageReturn && CrLfLineEnds)
            units.removeLast();
    }
    return joinUnits(units, Unit, HasByteOrderMark);
}

// Needs a Frame: it is dereferenced without a test, so callers must check that Detect found one.
// Only the root's line feeds are converted. Prolog and epilog go in untouched since they still
// hold their original line ends, which may be mixed, and the epilog already carries any final line
// break.
QByteArray TXMLSourceLayout::ApplyAroundRoot(const QByteArray &serialisedRoot) const
{
    const TCodeUnits written = splitUnits(serialisedRoot, Unit != TUnit::Byte);
    QList<char16_t> units = Frame->Prolog;
    units.reserve(Frame->Prolog.size() + written.Units.size() + written.Units.size() / 16 +
                  Frame->Epilog.size());
    for (char16_t c : written.Units) {
        if (c == LineFeed && CrLfLineEnds)
            units.append(CarriageReturn);
        units.append(c);
    }
    units.append(Frame->Epilog);
    return joinUnits(units, Unit, HasByteOrderMark);
}
