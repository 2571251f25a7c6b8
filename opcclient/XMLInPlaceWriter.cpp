#include "XMLInPlaceWriter.h"

#include "XMLErrors.h"

#include <QList>
#include <algorithm>
#include <vector>

namespace {

using TNode = TXMLSourceMap::TNode;
using TAttribute = TXMLSourceMap::TAttribute;

QString fromXml(const QByteArray &utf8)
{
    return QString::fromUtf8(utf8);
}

bool isBlank(char16_t u)
{
    return u == u' ' || u == u'\t';
}

bool isLineBreak(char16_t u)
{
    return u == u'\r' || u == u'\n';
}

bool isWhitespaceText(QByteArrayView content)
{
    return std::all_of(content.begin(), content.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Escapes text for where it goes, in characters the file's encoding can hold.
class TEscaper {
public:
    explicit TEscaper(const TXMLSourceText &text) : FText(text) {}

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
        bool plain = !value.contains(QStringLiteral("]]>"));
        ForEach(value, [&](char32_t c) { plain = plain && c != U'\r' && FText.CanEncode(c); });
        return plain ? QStringLiteral("<![CDATA[") + value + QStringLiteral("]]>") : Text(value);
    }

private:
    static QString Reference(char32_t c) { return QStringLiteral("&#%1;").arg(quint32(c)); }
    template <class F> static void ForEach(const QString &value, F f)
    {
        for (const char32_t c : value.toUcs4())
            f(c);
    }

    const TXMLSourceText &FText;
};

struct TEdit {
    qsizetype Start = 0;
    qsizetype End = 0;
    QByteArray Bytes;
    int Order = 0;
};

class TInPlaceWriter {
public:
    TInPlaceWriter(const TXMLSourceMap &map, const TXMLSourceText &text)
        : FMap(map), FText(text), FU(text.Units()), FEscape(text)
    {}

    QByteArray Write(xmlDocPtr doc)
    {
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr node = doc->children; node; node = node->next)
            children.push_back(node);
        if (children != FMap.DocumentChildren())
            throw Unplaceable();
        for (xmlNodePtr node : children)
            if (node->type == XML_ELEMENT_NODE)
                Element(node, *FMap.Find(node));
            else
                Leaf(node, *FMap.Find(node));
        return Apply();
    }

private:
    static EXMLSaveError Unplaceable()
    {
        return EXMLSaveError(
            QStringLiteral("The edits of the document cannot be written into its file in place"));
    }

    QByteArray Encode(const QString &text) const { return FText.Encode(text); }

    void Add(qsizetype start, qsizetype end, const QByteArray &bytes)
    {
        FEdits.push_back({start, end, bytes, int(FEdits.size())});
    }

    void Leaf(xmlNodePtr node, const TNode &original)
    {
        if (node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE &&
            node->type != XML_COMMENT_NODE && node->type != XML_PI_NODE)
            return;
        if (NodeContent(node) == FMap.Text(original.Content))
            return;
        Add(original.Start, original.End, Encode(Markup(node)));
    }

    void Element(xmlNodePtr element, const TNode &original)
    {
        Attributes(element, original);
        Children(element, original);
    }

    void Attributes(xmlNodePtr element, const TNode &original)
    {
        std::vector<xmlAttrPtr> current;
        for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next)
            current.push_back(attribute);
        const std::span<const TAttribute> originalAttributes = FMap.Attributes(original);
        for (const TAttribute &was : originalAttributes)
            if (std::find(current.begin(), current.end(), was.Node) == current.end())
                Add(was.SpaceStart, was.ValueEnd + 1, {});

        // A new attribute follows the last one as written: the same whitespace before it, the
        // same quote.
        const TAttribute *last = originalAttributes.empty() ? nullptr : &originalAttributes.back();
        const qsizetype insertAt = last ? last->ValueEnd + 1 : original.NameEnd;
        const QByteArray separator =
            last ? FText.RawUnits(last->SpaceStart, last->NameStart) : Encode(QStringLiteral(" "));
        const char16_t quote = last ? last->Quote : u'"';
        for (xmlAttrPtr attribute : current) {
            const TAttribute *was = FMap.Find(attribute);
            const QByteArray value = AttributeValue(attribute);
            if (!was) {
                Add(insertAt, insertAt,
                    separator +
                        Encode(fromXml(QualifiedNodeName(attribute->ns, attribute->name)) + u'=' +
                               QChar(quote) + FEscape.AttributeValue(fromXml(value), quote) +
                               QChar(quote)));
            } else if (value != FMap.Text(was->Value)) {
                Add(was->ValueStart, was->ValueEnd,
                    Encode(FEscape.AttributeValue(fromXml(value), was->Quote)));
            }
        }
    }

    // The line break and indentation before the last original child that has a line to itself,
    // elements first; none when no child has.
    struct TLayout {
        QByteArray LineBreak;
        QByteArray Indent;
    };
    std::optional<TLayout> ChildLayout(const TNode &original) const
    {
        for (const bool elementsOnly : {true, false}) {
            const std::span<const xmlNodePtr> children = FMap.Children(original);
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                if ((*it)->type == XML_TEXT_NODE ||
                    (elementsOnly && (*it)->type != XML_ELEMENT_NODE))
                    continue;
                const qsizetype start = FMap.Find(*it)->Start;
                qsizetype p = start;
                while (p > original.ContentStart && isBlank(FU[size_t(p - 1)]))
                    --p;
                qsizetype q = FMap.Find(*it)->End;
                while (q < original.ContentEnd && isBlank(FU[size_t(q)]))
                    ++q;
                if (p <= original.ContentStart || !isLineBreak(FU[size_t(p - 1)]) ||
                    q >= original.ContentEnd || !isLineBreak(FU[size_t(q)]))
                    continue;
                const qsizetype breakStart = FU[size_t(p - 1)] == u'\n' &&
                                                     p - 2 >= original.ContentStart &&
                                                     FU[size_t(p - 2)] == u'\r'
                                                 ? p - 2
                                                 : p - 1;
                return TLayout{FText.RawUnits(breakStart, p), FText.RawUnits(p, start)};
            }
        }
        return std::nullopt;
    }

    void Children(xmlNodePtr element, const TNode &original)
    {
        std::vector<xmlNodePtr> current;
        for (xmlNodePtr child = element->children; child; child = child->next)
            current.push_back(child);
        if (original.EmptyElementTag && current.empty())
            return;

        // Removed originals, joined when only blanks stand between them, each run taking its
        // line along when it had the line to itself.
        std::vector<std::pair<qsizetype, qsizetype>> removed;
        for (xmlNodePtr child : FMap.Children(original)) {
            if (child->parent == element)
                continue;
            const TNode *was = FMap.Find(child);
            if (!removed.empty() &&
                std::all_of(FU.begin() + removed.back().second, FU.begin() + was->Start, isBlank))
                removed.back().second = was->End;
            else
                removed.emplace_back(was->Start, was->End);
        }
        for (auto [start, end] : removed) {
            qsizetype p = start;
            while (p > original.ContentStart && isBlank(FU[size_t(p - 1)]))
                --p;
            qsizetype q = end;
            while (q < original.ContentEnd && isBlank(FU[size_t(q)]))
                ++q;
            if (p > original.ContentStart && isLineBreak(FU[size_t(p - 1)]) &&
                q < original.ContentEnd && isLineBreak(FU[size_t(q)])) {
                start = p;
                end = q + (FU[size_t(q)] == u'\r' && q + 1 < original.ContentEnd &&
                                   FU[size_t(q + 1)] == u'\n'
                               ? 2
                               : 1);
            }
            Add(start, end, {});
        }

        const std::optional<TLayout> layout = ChildLayout(original);
        QByteArray opened; // new children of an empty element tag, written inside a start and end
        qsizetype afterKept = original.ContentStart;       // end of the last kept original so far
        qsizetype afterKeptMarkup = original.ContentStart; // ... not counting whitespace text
        for (xmlNodePtr child : current) {
            if (const TNode *was = FMap.Find(child)) {
                if (child->type == XML_ELEMENT_NODE)
                    Element(child, *was);
                else
                    Leaf(child, *was);
                afterKept = was->End;
                if (child->type != XML_TEXT_NODE || !isWhitespaceText(FMap.Text(was->Content)))
                    afterKeptMarkup = was->End;
                continue;
            }
            const QString written = Serialise(child);
            if (written.isEmpty())
                continue;
            if (original.EmptyElementTag)
                opened += Encode(written);
            else if (layout && child->type != XML_TEXT_NODE)
                Add(afterKeptMarkup, afterKeptMarkup,
                    layout->LineBreak + layout->Indent + Encode(written));
            else
                Add(afterKept, afterKept, Encode(written));
        }
        if (!opened.isEmpty())
            Add(original.TagClose, original.ContentStart,
                Encode(QStringLiteral(">")) + opened + Encode(QStringLiteral("</")) +
                    FText.RawUnits(original.Start + 1, original.NameEnd) +
                    Encode(QStringLiteral(">")));
    }

    // A node the load did not read, with everything below it.
    QString Serialise(xmlNodePtr node) const
    {
        if (FMap.Find(node))
            throw Unplaceable(); // an original node moved under a new one
        return Markup(node);
    }

    QString Markup(xmlNodePtr node) const
    {
        switch (node->type) {
        case XML_ELEMENT_NODE: {
            const QString name = fromXml(QualifiedNodeName(node->ns, node->name));
            QString out = u'<' + name;
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
                out += QStringLiteral(" xmlns") +
                       (ns->prefix ? u':' + fromXml(QualifiedNodeName(nullptr, ns->prefix))
                                   : QString()) +
                       QStringLiteral("=\"") +
                       FEscape.AttributeValue(fromXml(QualifiedNodeName(nullptr, ns->href)), u'"') +
                       u'"';
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                out += u' ' + fromXml(QualifiedNodeName(attribute->ns, attribute->name)) +
                       QStringLiteral("=\"") +
                       FEscape.AttributeValue(fromXml(AttributeValue(attribute)), u'"') + u'"';
            if (!node->children)
                return out + QStringLiteral("/>");
            out += u'>';
            for (xmlNodePtr child = node->children; child; child = child->next)
                out += Serialise(child);
            return out + QStringLiteral("</") + name + u'>';
        }
        case XML_TEXT_NODE:
            return FEscape.Text(fromXml(NodeContent(node)));
        case XML_CDATA_SECTION_NODE:
            return FEscape.CData(fromXml(NodeContent(node)));
        case XML_COMMENT_NODE:
            return QStringLiteral("<!--") + fromXml(NodeContent(node)) + QStringLiteral("-->");
        case XML_PI_NODE: {
            const QString content = fromXml(NodeContent(node));
            return QStringLiteral("<?") + fromXml(QualifiedNodeName(nullptr, node->name)) +
                   (content.isEmpty() ? QString() : u' ' + content) + QStringLiteral("?>");
        }
        case XML_ENTITY_REF_NODE:
            return u'&' + fromXml(QualifiedNodeName(nullptr, node->name)) + u';';
        default:
            throw Unplaceable();
        }
    }

    QByteArray Apply()
    {
        // At one place, insertions come before what replaces or removes the text there.
        std::sort(FEdits.begin(), FEdits.end(), [](const TEdit &a, const TEdit &b) {
            const bool aInserts = a.End == a.Start, bInserts = b.End == b.Start;
            if (a.Start != b.Start)
                return a.Start < b.Start;
            if (aInserts != bInserts)
                return aInserts;
            return a.Order < b.Order;
        });
        const QByteArray &raw = FText.Raw();
        QByteArray out;
        out.reserve(raw.size() + 256);
        out.append(raw.constData(), FText.ByteOffset(0));
        qsizetype copied = 0; // in units
        for (const TEdit &edit : FEdits) {
            if (edit.Start < copied)
                throw Unplaceable();
            out.append(FText.RawUnits(copied, edit.Start));
            out.append(edit.Bytes);
            copied = edit.End;
        }
        // Past the last unit: a trailing byte that makes no whole unit, as read.
        out.append(raw.mid(FText.ByteOffset(copied)));
        return out;
    }

    const TXMLSourceMap &FMap;
    const TXMLSourceText &FText;
    const std::u16string &FU;
    TEscaper FEscape;
    std::vector<TEdit> FEdits;
};

} // namespace

QByteArray WriteInPlace(xmlDocPtr doc, const TXMLSourceMap &map, const TXMLSourceText &text)
{
    return TInPlaceWriter(map, text).Write(doc);
}
