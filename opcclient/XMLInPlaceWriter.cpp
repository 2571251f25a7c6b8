/*
 * Turns an edited tree back into bytes by patching the loaded text instead of writing the document
 * afresh. The walk goes from Write through Element and Children down to Leaf, and queues each
 * change in FEdits as a span of the original text with its replacement; new nodes are spelled out
 * by Markup and escaped by TEscaper. Apply then sorts the queue and copies the raw bytes between
 * the spans. Nothing is applied during the walk, so positions throughout refer to the text as
 * loaded, in units that only Apply turns into byte offsets.
 */
#include "XMLInPlaceWriter.h"

#include "XMLErrors.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

using TIndex = TXMLTree::TIndex;
using TKind = TXMLTree::TKind;

bool isBlank(char16_t u)
{
    return u == u' ' || u == u'\t';
}

bool isLineBreak(char16_t u)
{
    return u == u'\r' || u == u'\n';
}

bool isWhitespaceText(const QString &content)
{
    return std::all_of(content.begin(), content.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

// Escapes text for where it goes, in characters the file's encoding can hold.
class TEscaper {
public:
    explicit TEscaper(const TXMLSourceText &text) : FText(text) {}

    // Tabs and line breaks become references because an XML parser turns literal ones in an
    // attribute into spaces. Only the quote that delimits the value is escaped: a"b keeps its
    // quote between apostrophes.
    QString AttributeValue(const QString &value, char16_t quote) const
    {
        QString out;
        ForEach(value, [&](char32_t c) {
            if (c == U'&')
                out += QStringLiteral("&amp;");
            else if (c == U'<')
                out += QStringLiteral("&lt;");
            else if (c == U'"' && quote == u'"')
                out += QStringLiteral("&quot;");
            else if (c == U'\'' && quote == u'\'')
                out += QStringLiteral("&apos;");
            else if (c == U'\t' || c == U'\n' || c == U'\r' || !FText.CanEncode(c))
                out += Reference(c);
            else
                out += QString::fromUcs4(&c, 1);
        });
        return out;
    }

    // A literal carriage return would be read back as a line feed, hence the reference; tabs and
    // line feeds survive in text as they are. Escaping each > keeps "]]>", which XML forbids in
    // text, from arising.
    QString Text(const QString &value) const
    {
        QString out;
        ForEach(value, [&](char32_t c) {
            if (c == U'&')
                out += QStringLiteral("&amp;");
            else if (c == U'<')
                out += QStringLiteral("&lt;");
            else if (c == U'>')
                out += QStringLiteral("&gt;");
            else if (c == U'\r' || !FText.CanEncode(c))
                out += Reference(c);
            else
                out += QString::fromUcs4(&c, 1);
        });
        return out;
    }

    // A CDATA section stays one while the value can be written inside one; a value that holds
    // "]]>", a carriage return or a character the encoding lacks becomes escaped text, so that the
    // element still holds a single text node.
    QString CData(const QString &value) const
    {
        // References are not recognised inside CDATA, so a character that needs one rules the
        // section out.
        bool plain = !value.contains(QStringLiteral("]]>"));
        ForEach(value, [&](char32_t c) { plain = plain && c != U'\r' && FText.CanEncode(c); });
        return plain ? QStringLiteral("<![CDATA[") + value + QStringLiteral("]]>") : Text(value);
    }

private:
    // Decimal form: U+20AC gives &#8364;.
    static QString Reference(char32_t c) { return QStringLiteral("&#%1;").arg(quint32(c)); }
    template <class F> static void ForEach(const QString &value, F f)
    {
        // UCS-4 joins surrogate pairs, so U+1F600 becomes the one reference &#128512; and not two
        // references to surrogates, which XML does not allow.
        for (const char32_t c : value.toUcs4())
            f(c);
    }

    const TXMLSourceText &FText;
};

// Replaces the units from Start up to but not including End with Bytes. Equal ends make an
// insertion, empty Bytes a removal.
struct TEdit {
    qsizetype Start = 0;
    qsizetype End = 0;
    QByteArray Bytes;
    // The place in the queue, which settles ties in Apply, since std::sort does not keep equal
    // elements in order.
    int Order = 0;
};

// Serves a single Write, as FEdits is never emptied, and refers to the tree and its text, which
// must outlive it.
class TInPlaceWriter {
public:
    explicit TInPlaceWriter(const TXMLTree &tree)
        : FTree(tree), FText(tree.Text()), FEscape(tree.Text())
    {}

    QByteArray Write()
    {
        // The document's own children are never edited.
        for (TIndex node = FTree.AnyFirstChild(0); node != TXMLTree::None;
             node = FTree.AnyNext(node)) {
            // The Any... walk visits removed nodes as well, so a removal at the top level is
            // refused here instead of being passed over.
            if (FTree.IsNew(node) || FTree.IsRemoved(node))
                throw Unplaceable();
            if (FTree.Kind(node) == TKind::Element)
                Element(node);
            else
                Leaf(node);
        }
        return Apply();
    }

private:
    static EXMLSaveError Unplaceable()
    {
        return EXMLSaveError(
            QStringLiteral("The edits of the document cannot be written into its file in place"));
    }

    char16_t U(qsizetype at) const { return FText.Unit(at); }
    QByteArray Encode(const QString &text) const { return FText.Encode(text); }

    void Add(qsizetype start, qsizetype end, const QByteArray &bytes)
    {
        FEdits.push_back({start, end, bytes, int(FEdits.size())});
    }

    void Leaf(TIndex node)
    {
        const TKind kind = FTree.Kind(node);
        if (kind != TKind::Text && kind != TKind::CData)
            return; // comments and PIs are never edited
        // An edit that ends at the original content queues nothing, so the file keeps its own
        // spelling of it, references included.
        if (!FTree.HasContentEdit(node) || FTree.Content(node) == FTree.OriginalContent(node))
            return;
        const TXMLTree::TNode &record = FTree.Record(node);
        // The span covers the whole node with any CDATA delimiters, which lets CData fall back to
        // escaped text.
        Add(record.Start, record.End, Encode(Markup(node)));
    }

    void Element(TIndex element)
    {
        Attributes(element);
        Children(element);
    }

    void Attributes(TIndex element)
    {
        const quint32 count = FTree.AttributeCount(element);
        const quint32 first = FTree.Record(element).FirstAttribute;
        // The attributes the load read have consecutive refs from FirstAttribute on; added ones
        // are kept apart and handled below.
        for (quint32 ref = first; ref < first + count; ++ref) {
            if (!FTree.HasValueEdit(ref))
                continue;
            const QString value = FTree.AttributeValue(ref);
            if (value != FTree.OriginalAttributeValue(ref)) {
                const TXMLTree::TAttribute &was = FTree.OriginalAttribute(ref);
                // The span lies between the quotes, which stay in the file, so the value is
                // escaped for the quote already there.
                Add(FTree.ValueStart(ref), was.ValueEnd,
                    Encode(FEscape.AttributeValue(value, FTree.Quote(ref))));
            }
        }
        const std::vector<TXMLTree::TAttributeRef> *added = FTree.AddedAttributes(element);
        if (!added)
            return;
        // A new attribute follows the last one as written: the same whitespace before it, the
        // same quote.
        const TXMLTree::TAttribute *last =
            count > 0 ? &FTree.OriginalAttribute(first + count - 1) : nullptr;
        // ValueEnd is the position of the closing quote, so one further is just past the
        // attribute.
        const qsizetype insertAt = last ? last->ValueEnd + 1 : FTree.NameEnd(element);
        const QByteArray separator =
            last ? FText.RawUnits(FTree.SpaceStart(first + count - 1), last->NameStart)
                 : Encode(QStringLiteral(" "));
        const char16_t quote = last ? FTree.Quote(first + count - 1) : u'"';
        // All additions share one insertion point and come out in the order they are queued here.
        for (const TXMLTree::TAttributeRef ref : *added)
            Add(insertAt, insertAt,
                separator + Encode(FTree.AttributeName(ref) + u'=' + QChar(quote) +
                                   FEscape.AttributeValue(FTree.AttributeValue(ref), quote) +
                                   QChar(quote)));
    }

    // Whether the text the load read is whitespace alone, from its units where they tell.
    bool IsWhitespaceText(TIndex node) const
    {
        // Stops at the first unit that decides. A reference such as &#32; may stand for
        // whitespace, so an ampersand hands the question to the decoded content.
        const TXMLTree::TNode &record = FTree.Record(node);
        for (qsizetype at = record.Start; at < record.End; ++at) {
            const char16_t u = U(at);
            if (u == u'&')
                return isWhitespaceText(FTree.OriginalContent(node)); // a reference
            if (u != u' ' && u != u'\t' && u != u'\r' && u != u'\n')
                return false;
        }
        return true;
    }

    // The children the load read, the removed ones too.
    std::vector<TIndex> OriginalChildren(TIndex element) const
    {
        std::vector<TIndex> children;
        for (TIndex child = FTree.AnyFirstChild(element); child != TXMLTree::None;
             child = FTree.AnyNext(child))
            if (!FTree.IsNew(child))
                children.push_back(child);
        return children;
    }

    // The line break and indentation before the last original child that has a line to itself,
    // elements first; none when no child has.
    struct TLayout {
        QByteArray LineBreak;
        QByteArray Indent;
    };
    std::optional<TLayout> ChildLayout(const std::vector<TIndex> &children, qsizetype contentStart,
                                       qsizetype contentEnd) const
    {
        // The second pass, reached when no element has its own line, also accepts comments and
        // other non-text nodes. Removed children count too: when the only entry is replaced by a
        // new one, the new one still gets the old indentation.
        for (const bool elementsOnly : {true, false}) {
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                const TKind kind = FTree.Kind(*it);
                if (kind == TKind::Text || (elementsOnly && kind != TKind::Element))
                    continue;
                const qsizetype start = FTree.Record(*it).Start;
                qsizetype p = start;
                while (p > contentStart && isBlank(U(p - 1)))
                    --p;
                qsizetype q = FTree.Record(*it).End;
                while (q < contentEnd && isBlank(U(q)))
                    ++q;
                if (p <= contentStart || !isLineBreak(U(p - 1)) || q >= contentEnd ||
                    !isLineBreak(U(q)))
                    continue;
                // Takes CR LF as one break, without looking before the content. For an element on
                // a tab-indented line of its own, LineBreak becomes CR LF and Indent the tab.
                const qsizetype breakStart =
                    U(p - 1) == u'\n' && p - 2 >= contentStart && U(p - 2) == u'\r' ? p - 2 : p - 1;
                return TLayout{FText.RawUnits(breakStart, p), FText.RawUnits(p, start)};
            }
        }
        return std::nullopt;
    }

    void Children(TIndex element)
    {
        std::vector<TIndex> current;
        for (TIndex child = FTree.FirstChild(element); child != TXMLTree::None;
             child = FTree.NextSibling(child))
            current.push_back(child);
        const bool emptyTag = FTree.IsEmptyElementTag(element);
        if (emptyTag && current.empty())
            return;
        const qsizetype contentStart = FTree.ContentStart(element);
        const qsizetype contentEnd = FTree.ContentEnd(element);
        const std::vector<TIndex> originals = OriginalChildren(element);

        // Removed originals, joined when only blanks stand between them, each run taking its
        // line along when it had the line to itself.
        std::vector<std::pair<qsizetype, qsizetype>> removed;
        // Removals at 10-14 and 16-20 with blanks at 14 and 15 become the one span 10-20, so that
        // a line holding only removed nodes can be recognised as such below.
        for (const TIndex child : originals) {
            if (!FTree.IsRemoved(child))
                continue;
            const TXMLTree::TNode &was = FTree.Record(child);
            bool blanks = !removed.empty();
            for (qsizetype i = blanks ? removed.back().second : 0; blanks && i < was.Start; ++i)
                blanks = isBlank(U(i));
            if (blanks)
                removed.back().second = was.End;
            else
                removed.emplace_back(was.Start, was.End);
        }
        for (auto [start, end] : removed) {
            qsizetype p = start;
            while (p > contentStart && isBlank(U(p - 1)))
                --p;
            qsizetype q = end;
            while (q < contentEnd && isBlank(U(q)))
                ++q;
            // Takes the indentation and the break after the line, leaving the break before it.
            // Removals on successive lines therefore meet end to start without overlapping, as
            // Apply requires.
            if (p > contentStart && isLineBreak(U(p - 1)) && q < contentEnd && isLineBreak(U(q))) {
                start = p;
                end = q + (U(q) == u'\r' && q + 1 < contentEnd && U(q + 1) == u'\n' ? 2 : 1);
            }
            Add(start, end, {});
        }

        std::optional<TLayout> layout;
        bool layoutFound = false;
        QByteArray opened; // new children of an empty element tag, written inside a start and end
        qsizetype afterKept = contentStart;       // end of the last kept original so far
        qsizetype afterKeptMarkup = contentStart; // ... not counting whitespace text
        for (const TIndex child : current) {
            if (!FTree.IsNew(child)) {
                // Only kept children are descended into: an edit below a removed one would fall
                // inside the removed span and make Apply throw.
                if (FTree.Kind(child) == TKind::Element)
                    Element(child);
                else
                    Leaf(child);
                afterKept = FTree.Record(child).End;
                if (FTree.Kind(child) != TKind::Text || !IsWhitespaceText(child))
                    afterKeptMarkup = afterKept;
                continue;
            }
            const QString written = Serialise(child);
            // New text with empty content writes nothing; if that is all an empty element tag
            // gained, the tag stays as it was.
            if (written.isEmpty())
                continue;
            if (!layoutFound) {
                layout = ChildLayout(originals, contentStart, contentEnd);
                layoutFound = true;
            }
            // With a layout, new markup goes before the whitespace that leads to the end tag.
            // After <a/> on its own line, the break, the indentation and <b/> are inserted right
            // behind <a/>, and the end tag keeps its line. New text, or a child without a layout,
            // goes directly after the last kept node.
            if (emptyTag)
                opened += Encode(written);
            else if (layout && FTree.Kind(child) != TKind::Text)
                Add(afterKeptMarkup, afterKeptMarkup,
                    layout->LineBreak + layout->Indent + Encode(written));
            else
                Add(afterKept, afterKept, Encode(written));
        }
        // The close of the empty tag gives way to the content and an end tag: <a/> with a new b
        // becomes <a><b/></a>. The name is copied raw from the start tag, skipping its opening
        // bracket.
        if (!opened.isEmpty()) {
            const TXMLTree::TNode &record = FTree.Record(element);
            Add(FTree.TagClose(element), contentStart,
                Encode(QStringLiteral(">")) + opened + Encode(QStringLiteral("</")) +
                    FText.RawUnits(record.Start + 1, FTree.NameEnd(element)) +
                    Encode(QStringLiteral(">")));
        }
    }

    // A node the load did not read, with everything below it.
    QString Serialise(TIndex node) const
    {
        if (!FTree.IsNew(node))
            throw Unplaceable(); // an original node moved under a new one
        return Markup(node);
    }

    // Leaf calls this directly for an edited original, which Serialise would reject; children go
    // through Serialise, so everything below a new element must be new as well.
    QString Markup(TIndex node) const
    {
        switch (FTree.Kind(node)) {
        case TKind::Element: {
            const QString name = FTree.Name(node);
            QString out = u'<' + name;
            for (const TXMLTree::TAttributeRef ref : FTree.Attributes(node))
                out += u' ' + FTree.AttributeName(ref) + QStringLiteral("=\"") +
                       FEscape.AttributeValue(FTree.AttributeValue(ref), u'"') + u'"';
            const TIndex first = FTree.FirstChild(node);
            if (first == TXMLTree::None)
                return out + QStringLiteral("/>");
            out += u'>';
            // No whitespace is added between children: a new subtree is laid out only by the text
            // nodes it contains.
            for (TIndex child = first; child != TXMLTree::None; child = FTree.NextSibling(child))
                out += Serialise(child);
            return out + QStringLiteral("</") + name + u'>';
        }
        case TKind::Text:
            return FEscape.Text(FTree.Content(node));
        case TKind::CData:
            return FEscape.CData(FTree.Content(node));
        // Other kinds, such as comments, cannot be written as new nodes and fail the whole save.
        default:
            throw Unplaceable();
        }
    }

    QByteArray Apply()
    {
        // At one place, insertions come before what replaces or removes the text there.
        std::sort(FEdits.begin(), FEdits.end(), [](const TEdit &a, const TEdit &b) {
            // An element <a/> that gains both an attribute and a child has two edits at the same
            // position: the attribute's insertion must come first to land inside the start tag,
            // ahead of the replaced close.
            const bool aInserts = a.End == a.Start, bInserts = b.End == b.Start;
            if (a.Start != b.Start)
                return a.Start < b.Start;
            if (aInserts != bInserts)
                return aInserts;
            return a.Order < b.Order;
        });
        const QByteArray &raw = FText.Raw();
        if (FEdits.empty())
            return raw;
        QByteArray out;
        out.reserve(raw.size() + 256);
        // Bytes ahead of the first unit belong to no edit and are copied as read.
        out.append(raw.constData(), FText.ByteOffset(0));
        qsizetype copied = 0; // in units
        for (const TEdit &edit : FEdits) {
            // Edits may touch but not overlap: a start equal to copied passes, a smaller one would
            // write text already replaced.
            if (edit.Start < copied)
                throw Unplaceable();
            out.append(raw.constData() + FText.ByteOffset(copied),
                       FText.ByteOffset(edit.Start) - FText.ByteOffset(copied));
            out.append(edit.Bytes);
            copied = edit.End;
        }
        // Past the last unit: a trailing byte that makes no whole unit, as read.
        out.append(raw.constData() + FText.ByteOffset(copied),
                   raw.size() - FText.ByteOffset(copied));
        return out;
    }

    const TXMLTree &FTree;
    const TXMLSourceText &FText;
    TEscaper FEscape;
    std::vector<TEdit> FEdits;
};

} // namespace

QByteArray WriteInPlace(const TXMLTree &tree)
{
    return TInPlaceWriter(tree).Write();
}
