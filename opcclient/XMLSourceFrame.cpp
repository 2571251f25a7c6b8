/*
 * Splits a file's code units into the text before the root element, the root, and the text after
 * it, without parsing the root itself. Scan walks forward over the declaration, comments,
 * processing instructions and document type until it meets the root's start, then backward from
 * the end to the root's last ">". TUnitScanner does the matching and answers -1 for a missing
 * terminator, which Scan turns into no frame at all. The backward walk needs the root's start from
 * the forward one as its lower limit.
 */
#include "XMLSourceFrame.h"

#include <QStringView>

namespace {

// XML counts just these four as whitespace; a Unicode-wide test would also take a no-break space,
// which is content.
bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

class TUnitScanner {
public:
    explicit TUnitScanner(const QList<char16_t> &units) : FUnits(units) {}

    bool At(qsizetype pos, QStringView text) const
    {
        if (pos < 0 || pos + text.size() > FUnits.size())
            return false;
        for (qsizetype i = 0; i < text.size(); ++i)
            if (FUnits[pos + i] != text[i].unicode())
                return false;
        return true;
    }

    // Position just after the first text at or after pos; -1 when absent.
    qsizetype After(qsizetype pos, QStringView text) const
    {
        for (; pos + text.size() <= FUnits.size(); ++pos)
            if (At(pos, text))
                return pos + text.size();
        return -1;
    }

    // Start of the last text that ends at or before end; -1 when absent.
    qsizetype LastBefore(qsizetype end, QStringView text) const
    {
        for (qsizetype pos = end - text.size(); pos >= 0; --pos)
            if (At(pos, text))
                return pos;
        return -1;
    }

    // Position just after the document type declaration that starts at pos: quoted literals,
    // the internal subset in brackets and the comments and PIs inside it are stepped over.
    qsizetype AfterDoctype(qsizetype pos) const
    {
        // Brackets nest the internal subset, so only a ">" at depth 0 ends the declaration. In
        // <!DOCTYPE a [<!ENTITY b ">">]> the quoted ">" goes with its literal, the entity's own
        // ">" is passed at depth 1, "]" brings the depth back to 0 and the last ">" ends the scan.
        int depth = 0;
        while (pos < FUnits.size()) {
            const char16_t u = FUnits[pos];
            if (u == u'"' || u == u'\'') {
                const qsizetype close = FUnits.indexOf(u, pos + 1);
                if (close < 0)
                    return -1;
                pos = close + 1;
            } else if (depth > 0 && At(pos, u"<!--")) {
                pos = After(pos + 4, u"-->");
            } else if (depth > 0 && At(pos, u"<?")) {
                pos = After(pos + 2, u"?>");
            } else if (u == u'[') {
                ++depth;
                ++pos;
            } else if (u == u']') {
                --depth;
                ++pos;
            } else if (u == u'>' && depth == 0) {
                return pos + 1;
            } else {
                ++pos;
            }
            if (pos < 0)
                return -1;
        }
        return -1;
    }

private:
    const QList<char16_t> &FUnits;
};

} // namespace

std::optional<TXMLSourceFrame> TXMLSourceFrame::Scan(const QList<char16_t> &units)
{
    const TUnitScanner scan(units);
    TXMLSourceFrame frame;

    qsizetype rootStart = 0;
    for (;;) {
        while (rootStart < units.size() && isSpace(units[rootStart]))
            ++rootStart;
        qsizetype next = -1;
        if (scan.At(rootStart, u"<?")) {
            // The declaration is not counted because libxml2 keeps no node for it. The whitespace
            // required at unit 5 tells it from a processing instruction such as <?xml-stylesheet
            // ...?>, which is counted.
            const bool declaration =
                rootStart == 0 && scan.At(0, u"<?xml") && units.size() > 5 && isSpace(units[5]);
            next = scan.After(rootStart + 2, u"?>");
            if (!declaration)
                ++frame.PrologMiscNodes;
        } else if (scan.At(rootStart, u"<!--")) {
            next = scan.After(rootStart + 4, u"-->");
            ++frame.PrologMiscNodes;
        } else if (scan.At(rootStart, u"<!DOCTYPE")) {
            next = scan.AfterDoctype(rootStart);
            frame.HasDoctype = true;
        } else if (scan.At(rootStart, u"<")) {
            break;
        }
        if (next < 0)
            return std::nullopt;
        rootStart = next;
    }

    qsizetype rootEnd = units.size();
    for (;;) {
        while (rootEnd > rootStart && isSpace(units[rootEnd - 1]))
            --rootEnd;
        qsizetype start = -1;
        // Comments and processing instructions also end in ">", so they are tried before the
        // root's own end. With <a/> at 22 to 26, a line feed, <!--x--> at 27 to 35 and a final
        // line feed, the first round moves rootEnd from 35 to 27, the second trims it to 26 and
        // stops; the epilog starts at 26, with its whitespace.
        if (scan.At(rootEnd - 3, u"-->"))
            start = scan.LastBefore(rootEnd - 3, u"<!--");
        else if (scan.At(rootEnd - 2, u"?>"))
            start = scan.LastBefore(rootEnd - 2, u"<?");
        else if (scan.At(rootEnd - 1, u">"))
            break;
        // This covers both a missing opening (-1) and one found at or before the root's start,
        // which cannot belong to the epilog.
        if (start <= rootStart)
            return std::nullopt;
        ++frame.EpilogMiscNodes;
        rootEnd = start;
    }

    frame.Prolog = units.mid(0, rootStart);
    frame.Epilog = units.mid(rootEnd);
    return frame;
}
