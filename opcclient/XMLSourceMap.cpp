/*
 * Pairs each node and attribute of a libxml2 tree with the span of source text it was parsed from.
 * Build runs TXMLSourceScanner, which walks the tree and the text in step and gives up at the
 * first disagreement, then writes each record's number into its node's _private. Find goes back
 * from a node to its record through that number, and Attributes and Children cut an element's runs
 * out of the shared lists. An element's record is added after those of its descendants, so the
 * node list is in order of end tags.
 */
#include "XMLSourceMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

// xmlNodeGetContent hands over a newly allocated string, so it is copied and freed here. A null
// result becomes an empty array.
QByteArray NodeContent(xmlNodePtr node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QByteArray result(content ? reinterpret_cast<const char *>(content) : "");
    xmlFree(content);
    return result;
}

// xmlAttr begins with the same fields as xmlNode, and libxml2's content function goes by the type
// stored there, so the cast is the library's usual way to pass an attribute.
QByteArray AttributeValue(xmlAttrPtr attribute)
{
    return NodeContent(reinterpret_cast<xmlNodePtr>(attribute));
}

// Prefix x and name a give "x:a". A default namespace has no prefix, so its elements keep the bare
// name, as they do in the source.
QByteArray QualifiedNodeName(const xmlNs *ns, const xmlChar *name)
{
    QByteArray result(reinterpret_cast<const char *>(name));
    if (ns && ns->prefix)
        result.prepend(QByteArray(reinterpret_cast<const char *>(ns->prefix)) + ':');
    return result;
}

namespace {

bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

} // namespace

// Reads the text node by node in the order of the tree. Each step expects the markup of the node
// libxml2 put there; anything else means the scan and the parser disagree, and the map fails.
class TXMLSourceScanner {
public:
    TXMLSourceScanner(const std::u16string &units, TXMLSourceMap &map) : FU(units), FMap(map) {}

    bool Document(xmlDocPtr doc)
    {
        qsizetype pos = 0;
        // The declaration has no node in the tree, so it must be stepped over before the first
        // child is matched.
        if (At(0, u"<?xml") && FU.size() > 5 && isSpace(FU[5])) {
            pos = After(5, u"?>");
            if (pos < 0)
                return false;
        }
        // Whitespace between top-level nodes has no node either and is skipped here. After the
        // last child only whitespace may remain; other leftover text means the tree does not
        // account for the whole file.
        for (xmlNodePtr node = doc->children; node; node = node->next) {
            pos = SkipSpace(pos);
            const qsizetype end = Node(node, pos);
            if (end < 0)
                return false;
            FMap.FDocumentChildren.push_back(node);
            pos = end;
        }
        return SkipSpace(pos) == qsizetype(FU.size());
    }
    // Whether the contents came to more than a map holds.
    bool Overflowed() const { return FOverflowed; }

private:
    // Places fit the map's 32 bits: the text holds at most MaxUnits.
    static TXMLSourceMap::TPlace Place(qsizetype pos) { return TXMLSourceMap::TPlace(pos); }
    // Keeps the content in the map's store of texts. Entities can make the contents longer
    // than the text: a store past 32 bits fails the map (Overflowed).
    TXMLSourceMap::TStoredText Store(const QByteArray &content)
    {
        if (content.size() >
            std::numeric_limits<TXMLSourceMap::TPlace>::max() - FMap.FTexts.size()) {
            // The scan goes on with an empty content. It is the flag, tested by Build at the end,
            // that rejects the map.
            FOverflowed = true;
            return {};
        }
        const TXMLSourceMap::TStoredText stored{Place(FMap.FTexts.size()), Place(content.size())};
        FMap.FTexts.append(content);
        return stored;
    }

    bool At(qsizetype pos, std::u16string_view text) const
    {
        // A negative place must be ruled out before the cast, which would turn it into a huge
        // unsigned number.
        return pos >= 0 && size_t(pos) + text.size() <= FU.size() &&
               std::u16string_view(FU).substr(size_t(pos), text.size()) == text;
    }
    // Just after the first text at or after pos; -1 when absent.
    qsizetype After(qsizetype pos, std::u16string_view text) const
    {
        const size_t found = FU.find(text, size_t(pos));
        return found == std::u16string::npos ? -1 : qsizetype(found + text.size());
    }
    qsizetype SkipSpace(qsizetype pos) const
    {
        while (size_t(pos) < FU.size() && isSpace(FU[size_t(pos)]))
            ++pos;
        return pos;
    }
    // End of a name (or of an attribute's name) starting at pos.
    qsizetype NameEnd(qsizetype pos) const
    {
        while (size_t(pos) < FU.size()) {
            const char16_t u = FU[size_t(pos)];
            // One set of stops serves tags, attributes and entity references: "=" ends the name in
            // b="1", and ";" the name in &x;.
            if (isSpace(u) || u == u'/' || u == u'>' || u == u'=' || u == u';' || u == u'<')
                break;
            ++pos;
        }
        return pos;
    }
    // An ASCII name must be written as such; another is taken on trust, the markup around it
    // having matched.
    bool NameIs(qsizetype from, qsizetype to, const QByteArray &name) const
    {
        if (to <= from)
            return false;
        // The name is UTF-8 while the text is in its own units, so lengths and values can be
        // compared one to one only if the name is all ASCII.
        for (const char c : name)
            if (static_cast<unsigned char>(c) >= 0x80)
                return true;
        if (to - from != name.size())
            return false;
        for (qsizetype i = from; i < to; ++i)
            if (FU[size_t(i)] != char16_t(name[i - from]))
                return false;
        return true;
    }
    // These references are resolved by the parser into the surrounding text node. A reference to
    // another entity can stand as a node of its own, so it has to end the text.
    bool PredefinedOrCharacterReference(qsizetype pos) const
    {
        return At(pos, u"&#") || At(pos, u"&amp;") || At(pos, u"&lt;") || At(pos, u"&gt;") ||
               At(pos, u"&apos;") || At(pos, u"&quot;");
    }

    // The node's markup starting at pos; returns its end, or -1.
    qsizetype Node(xmlNodePtr node, qsizetype pos)
    {
        TXMLSourceMap::TNode entry;
        entry.Start = Place(pos);
        qsizetype end = -1;
        switch (node->type) {
        case XML_ELEMENT_NODE:
            return Element(node, pos);
        case XML_TEXT_NODE:
            end = pos;
            // In a&amp;b&x;c the first text node runs over "a", the "&" of &amp; and the rest up
            // to "b", and stops at 7, where &x; begins. Its span is 7 units long, though its
            // content is the three characters a&b.
            while (size_t(end) < FU.size() && FU[size_t(end)] != u'<' &&
                   (FU[size_t(end)] != u'&' || PredefinedOrCharacterReference(end)))
                ++end;
            // A text node with nothing in the source to stand for it would get an empty span, so
            // the scan fails instead.
            if (end == pos)
                return -1;
            entry.Content = Store(NodeContent(node));
            break;
        case XML_CDATA_SECTION_NODE: {
            // libxml2 joins adjacent sections into one node.
            const bool nextIsCData = node->next && node->next->type == XML_CDATA_SECTION_NODE;
            end = pos;
            // If the next node is CDATA as well, this one takes a single section and leaves the
            // rest to it. Otherwise it takes the whole run: <![CDATA[a]]><![CDATA[b]]> under one
            // node gives the span 0 to 26, with 13 units from each section.
            do {
                if (!At(end, u"<![CDATA["))
                    return end == pos ? -1 : end;
                end = After(end + 9, u"]]>");
            } while (end >= 0 && !nextIsCData && At(end, u"<![CDATA["));
            entry.Content = Store(NodeContent(node));
            break;
        }
        case XML_COMMENT_NODE:
            if (!At(pos, u"<!--"))
                return -1;
            end = After(pos + 4, u"-->");
            entry.Content = Store(NodeContent(node));
            break;
        case XML_PI_NODE:
            if (!At(pos, u"<?"))
                return -1;
            end = After(pos + 2, u"?>");
            entry.Content = Store(NodeContent(node));
            break;
        case XML_ENTITY_REF_NODE:
            if (!At(pos, u"&"))
                return -1;
            end = NameEnd(pos + 1);
            if (!At(end, u";") ||
                !NameIs(pos + 1, end, QByteArray(reinterpret_cast<const char *>(node->name))))
                return -1;
            ++end;
            break;
        case XML_DTD_NODE:
            if (!At(pos, u"<!DOCTYPE"))
                return -1;
            end = AfterDoctype(pos);
            break;
        default:
            return -1;
        }
        // Catches the terminators that After and AfterDoctype did not find, before -1 could be
        // stored as a place.
        if (end < 0)
            return -1;
        entry.End = Place(end);
        entry.Node = node;
        FMap.FNodes.push_back(std::move(entry));
        return end;
    }

    // Reads the start tag, matches its attributes against the properties, recurses through Node
    // for the children and then checks the end tag. The record is built in a local and added last:
    // the recursion appends to FNodes, which may move its elements, so a reference into the list
    // would not last. The recursion is as deep as the elements are nested.
    qsizetype Element(xmlNodePtr node, qsizetype pos)
    {
        if (!At(pos, u"<"))
            return -1;
        TXMLSourceMap::TNode entry;
        entry.Start = Place(pos);
        entry.NameEnd = Place(NameEnd(pos + 1));
        if (!NameIs(pos + 1, entry.NameEnd, QualifiedNodeName(node->ns, node->name)))
            return -1;

        // Attributes as written; namespace declarations are no properties in libxml2's tree.
        std::vector<TXMLSourceMap::TAttribute> written;
        qsizetype at = entry.NameEnd;
        for (;;) {
            const qsizetype spaceStart = at;
            at = SkipSpace(at);
            if (At(at, u"/>")) {
                entry.EmptyElementTag = true;
                entry.TagClose = Place(at);
                at += 2;
                break;
            }
            if (At(at, u">")) {
                entry.TagClose = Place(at);
                at += 1;
                break;
            }
            // Attributes must be set apart by whitespace from the name or value before them.
            if (at == spaceStart)
                return -1;
            // For <a b="1"/> at 0 the element's NameEnd is 2, and the attribute gets SpaceStart 2,
            // NameStart 3, NameEnd 4, ValueStart 6 and ValueEnd 7. TagClose is then 8 and the
            // element's End 10.
            TXMLSourceMap::TAttribute attribute;
            attribute.SpaceStart = Place(spaceStart);
            attribute.NameStart = Place(at);
            attribute.NameEnd = Place(NameEnd(at));
            at = SkipSpace(attribute.NameEnd);
            if (attribute.NameEnd == attribute.NameStart || !At(at, u"="))
                return -1;
            at = SkipSpace(at + 1);
            if (!At(at, u"\"") && !At(at, u"'"))
                return -1;
            attribute.Quote = FU[size_t(at)];
            attribute.ValueStart = Place(at + 1);
            // A value cannot contain its own quote character unescaped, so the next one closes it.
            const size_t close = FU.find(attribute.Quote, size_t(attribute.ValueStart));
            if (close == std::u16string::npos)
                return -1;
            attribute.ValueEnd = Place(qsizetype(close));
            at = attribute.ValueEnd + 1;
            const std::u16string_view name(FU.data() + attribute.NameStart,
                                           size_t(attribute.NameEnd - attribute.NameStart));
            // In <a xmlns:x="u" x:b="1"> only x:b is kept, to be paired with the element's single
            // property.
            if (name != u"xmlns" && !name.starts_with(u"xmlns:"))
                written.push_back(attribute);
        }
        size_t index = 0;
        // Properties stand in source order, so the two lists are compared pairwise. A property
        // that is not written in the tag, such as a default supplied by the document type, makes
        // them differ and fails the map.
        for (xmlAttrPtr property = node->properties; property; property = property->next) {
            if (index >= written.size())
                return -1;
            TXMLSourceMap::TAttribute &attribute = written[index];
            if (!NameIs(attribute.NameStart, attribute.NameEnd,
                        QualifiedNodeName(property->ns, property->name)))
                return -1;
            attribute.Node = property;
            attribute.Value = Store(AttributeValue(property));
            ++index;
        }
        if (index != written.size())
            return -1;
        // The attributes are added before the children are scanned, so no descendant's attributes
        // can fall inside this run.
        entry.FirstAttribute = Place(qsizetype(FMap.FAttributes.size()));
        entry.AttributeCount = Place(qsizetype(written.size()));
        std::move(written.begin(), written.end(), std::back_inserter(FMap.FAttributes));
        entry.ContentStart = Place(at);
        entry.ContentEnd = Place(at);

        if (!entry.EmptyElementTag) {
            // No whitespace is skipped between children: inside an element it is text and must
            // have its own node. A tree parsed with blank nodes dropped would therefore not match
            // an indented file.
            for (xmlNodePtr child = node->children; child; child = child->next) {
                at = Node(child, at);
                if (at < 0)
                    return -1;
            }
            // The children's own descendants went into the list meanwhile: this element's run
            // follows them.
            entry.FirstChild = Place(qsizetype(FMap.FChildren.size()));
            // For <a><b><c/></b></a> the list gets c as b's run at 0, then b as a's run at 1.
            // Adding each child during the first loop would have mixed the runs.
            for (xmlNodePtr child = node->children; child; child = child->next)
                FMap.FChildren.push_back(child);
            entry.ChildCount = Place(qsizetype(FMap.FChildren.size())) - entry.FirstChild;
            entry.ContentEnd = Place(at);
            if (!At(at, u"</"))
                return -1;
            // The end tag is compared with the start tag as written, unit by unit, so a name
            // outside ASCII, which NameIs lets through, is at least the same in both tags.
            const qsizetype nameEnd = NameEnd(at + 2);
            if (nameEnd - (at + 2) != entry.NameEnd - (entry.Start + 1) ||
                std::u16string_view(FU).substr(size_t(at + 2), size_t(nameEnd - at - 2)) !=
                    std::u16string_view(FU).substr(size_t(entry.Start + 1),
                                                   size_t(entry.NameEnd - entry.Start - 1)))
                return -1;
            at = SkipSpace(nameEnd);
            if (!At(at, u">"))
                return -1;
            ++at;
        } else if (node->children) {
            return -1;
        }
        // End lies after the end tag, or after "/>" for an empty element tag, so the next sibling
        // starts exactly here.
        entry.End = Place(at);
        entry.Node = node;
        FMap.FNodes.push_back(std::move(entry));
        return at;
    }

    // Just after the document type declaration at pos: quoted literals, the internal subset in
    // brackets and the comments and PIs inside it are stepped over.
    qsizetype AfterDoctype(qsizetype pos) const
    {
        // Inside the subset a ">" only ends one of its declarations; the document type's own ">"
        // is the one met at depth 0.
        int depth = 0;
        while (size_t(pos) < FU.size()) {
            const char16_t u = FU[size_t(pos)];
            if (u == u'"' || u == u'\'') {
                const size_t close = FU.find(u, size_t(pos + 1));
                if (close == std::u16string::npos)
                    return -1;
                pos = qsizetype(close + 1);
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

    const std::u16string &FU;
    TXMLSourceMap &FMap;
    bool FOverflowed = false;
};

namespace {

// A record's number as kept in libxml2's _private: one more than its place, so that 0 is none.
void *NumberOf(size_t place)
{
    // The first record, at place 0, is stored as 1 and so stays distinct from the null of an
    // unnumbered node.
    return reinterpret_cast<void *>(std::uintptr_t(place) + 1);
}

// The place a _private number stands for, or the size of a list of that many records.
size_t PlaceOf(const void *number)
{
    // For null the subtraction wraps around to the largest size_t, which the range test in Find
    // rejects without a separate null check.
    return size_t(reinterpret_cast<std::uintptr_t>(number)) - 1;
}

} // namespace

std::optional<TXMLSourceMap> TXMLSourceMap::Build(xmlDocPtr doc, const TXMLSourceText &text)
{
    TXMLSourceMap map;
    // Every node but a text starts at a "<" and so does an attribute's element; a text stands
    // between two others. Reserved room that no record takes is never touched.
    const std::u16string &units = text.Units();
    // Checked before the scan because Place narrows positions to 32 bits without a test of its
    // own.
    if (qsizetype(units.size()) > MaxUnits)
        return std::nullopt;
    const auto markup = size_t(std::count(units.begin(), units.end(), u'<'));
    map.FNodes.reserve(2 * markup + 1);
    map.FChildren.reserve(2 * markup + 1);
    map.FAttributes.reserve(size_t(std::count(units.begin(), units.end(), u'=')));
    map.FTexts.reserve(qsizetype(units.size())); // the contents are parts of the text
    TXMLSourceScanner scanner(units, map);
    if (!scanner.Document(doc) || scanner.Overflowed())
        return std::nullopt;
    // Numbering waits until the scan has succeeded, so a failed Build leaves every _private as it
    // was. The tree holds list places, not addresses of records, so the map can be moved
    // afterwards without touching the tree.
    for (size_t place = 0; place < map.FNodes.size(); ++place)
        map.FNodes[place].Node->_private = NumberOf(place);
    for (size_t place = 0; place < map.FAttributes.size(); ++place)
        map.FAttributes[place].Node->_private = NumberOf(place);
    return map;
}

const TXMLSourceMap::TNode *TXMLSourceMap::Find(xmlNodePtr node) const
{
    // libxml2 clears the fields of a new node, so one made after the parse has no number, even if
    // it was allocated at the address of a deleted one. A number in range is still not enough: the
    // record must name this very node. The recorded pointer is only compared, never followed, so
    // it may belong to a node since freed.
    const size_t place = PlaceOf(node->_private);
    if (place >= FNodes.size() || FNodes[place].Node != node)
        return nullptr;
    return &FNodes[place];
}

const TXMLSourceMap::TAttribute *TXMLSourceMap::Find(xmlAttrPtr attribute) const
{
    // Attributes are numbered in their own list, so an attribute and a node can carry the same
    // number; the pointer type picks the list.
    const size_t place = PlaceOf(attribute->_private);
    if (place >= FAttributes.size() || FAttributes[place].Node != attribute)
        return nullptr;
    return &FAttributes[place];
}

// The span looks into the map's own list and is valid only while that list lives. The element must
// be a record of this same map, as its numbers mean nothing in another.
std::span<const TXMLSourceMap::TAttribute> TXMLSourceMap::Attributes(const TNode &element) const
{
    return std::span(FAttributes)
        .subspan(size_t(element.FirstAttribute), size_t(element.AttributeCount));
}

std::span<const xmlNodePtr> TXMLSourceMap::Children(const TNode &element) const
{
    return std::span(FChildren).subspan(size_t(element.FirstChild), size_t(element.ChildCount));
}
