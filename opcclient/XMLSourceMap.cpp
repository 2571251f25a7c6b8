#include "XMLSourceMap.h"

#include <cstring>

QByteArray NodeContent(xmlNodePtr node)
{
    xmlChar *content = xmlNodeGetContent(node);
    const QByteArray result(content ? reinterpret_cast<const char *>(content) : "");
    xmlFree(content);
    return result;
}

QByteArray AttributeValue(xmlAttrPtr attribute)
{
    return NodeContent(reinterpret_cast<xmlNodePtr>(attribute));
}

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
        if (At(0, u"<?xml") && FU.size() > 5 && isSpace(FU[5])) {
            pos = After(5, u"?>");
            if (pos < 0)
                return false;
        }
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

private:
    bool At(qsizetype pos, std::u16string_view text) const
    {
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
    bool PredefinedOrCharacterReference(qsizetype pos) const
    {
        return At(pos, u"&#") || At(pos, u"&amp;") || At(pos, u"&lt;") || At(pos, u"&gt;") ||
               At(pos, u"&apos;") || At(pos, u"&quot;");
    }

    // The node's markup starting at pos; returns its end, or -1.
    qsizetype Node(xmlNodePtr node, qsizetype pos)
    {
        TXMLSourceMap::TNode entry;
        entry.Start = pos;
        qsizetype end = -1;
        switch (node->type) {
        case XML_ELEMENT_NODE:
            return Element(node, pos);
        case XML_TEXT_NODE:
            end = pos;
            while (size_t(end) < FU.size() && FU[size_t(end)] != u'<' &&
                   (FU[size_t(end)] != u'&' || PredefinedOrCharacterReference(end)))
                ++end;
            if (end == pos)
                return -1;
            entry.Content = NodeContent(node);
            break;
        case XML_CDATA_SECTION_NODE: {
            // libxml2 joins adjacent sections into one node.
            const bool nextIsCData = node->next && node->next->type == XML_CDATA_SECTION_NODE;
            end = pos;
            do {
                if (!At(end, u"<![CDATA["))
                    return end == pos ? -1 : end;
                end = After(end + 9, u"]]>");
            } while (end >= 0 && !nextIsCData && At(end, u"<![CDATA["));
            entry.Content = NodeContent(node);
            break;
        }
        case XML_COMMENT_NODE:
            if (!At(pos, u"<!--"))
                return -1;
            end = After(pos + 4, u"-->");
            entry.Content = NodeContent(node);
            break;
        case XML_PI_NODE:
            if (!At(pos, u"<?"))
                return -1;
            end = After(pos + 2, u"?>");
            entry.Content = NodeContent(node);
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
        if (end < 0)
            return -1;
        entry.End = end;
        FMap.FNodes.emplace(node, std::move(entry));
        return end;
    }

    qsizetype Element(xmlNodePtr node, qsizetype pos)
    {
        if (!At(pos, u"<"))
            return -1;
        TXMLSourceMap::TNode entry;
        entry.Start = pos;
        entry.NameEnd = NameEnd(pos + 1);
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
                entry.TagClose = at;
                at += 2;
                break;
            }
            if (At(at, u">")) {
                entry.TagClose = at;
                at += 1;
                break;
            }
            if (at == spaceStart)
                return -1;
            TXMLSourceMap::TAttribute attribute;
            attribute.SpaceStart = spaceStart;
            attribute.NameStart = at;
            attribute.NameEnd = NameEnd(at);
            at = SkipSpace(attribute.NameEnd);
            if (attribute.NameEnd == attribute.NameStart || !At(at, u"="))
                return -1;
            at = SkipSpace(at + 1);
            if (!At(at, u"\"") && !At(at, u"'"))
                return -1;
            attribute.Quote = FU[size_t(at)];
            attribute.ValueStart = at + 1;
            const size_t close = FU.find(attribute.Quote, size_t(attribute.ValueStart));
            if (close == std::u16string::npos)
                return -1;
            attribute.ValueEnd = qsizetype(close);
            at = attribute.ValueEnd + 1;
            const std::u16string_view name(FU.data() + attribute.NameStart,
                                           size_t(attribute.NameEnd - attribute.NameStart));
            if (name != u"xmlns" && !name.starts_with(u"xmlns:"))
                written.push_back(attribute);
        }
        size_t index = 0;
        for (xmlAttrPtr property = node->properties; property; property = property->next) {
            if (index >= written.size())
                return -1;
            TXMLSourceMap::TAttribute &attribute = written[index];
            if (!NameIs(attribute.NameStart, attribute.NameEnd,
                        QualifiedNodeName(property->ns, property->name)))
                return -1;
            attribute.Node = property;
            attribute.Value = AttributeValue(property);
            ++index;
        }
        if (index != written.size())
            return -1;
        entry.Attributes = std::move(written);
        entry.ContentStart = at;
        entry.ContentEnd = at;

        if (!entry.EmptyElementTag) {
            for (xmlNodePtr child = node->children; child; child = child->next) {
                at = Node(child, at);
                if (at < 0)
                    return -1;
                entry.Children.push_back(child);
            }
            entry.ContentEnd = at;
            if (!At(at, u"</"))
                return -1;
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
        entry.End = at;
        auto &stored = FMap.FNodes.emplace(node, std::move(entry)).first->second;
        for (const TXMLSourceMap::TAttribute &attribute : stored.Attributes)
            FMap.FAttributes.emplace(attribute.Node, &attribute);
        return at;
    }

    // Just after the document type declaration at pos: quoted literals, the internal subset in
    // brackets and the comments and PIs inside it are stepped over.
    qsizetype AfterDoctype(qsizetype pos) const
    {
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
};

std::optional<TXMLSourceMap> TXMLSourceMap::Build(xmlDocPtr doc, const TXMLSourceText &text)
{
    TXMLSourceMap map;
    TXMLSourceScanner scanner(text.Units(), map);
    if (!scanner.Document(doc))
        return std::nullopt;
    return map;
}

const TXMLSourceMap::TNode *TXMLSourceMap::Find(xmlNodePtr node) const
{
    const auto found = FNodes.find(node);
    return found == FNodes.end() ? nullptr : &found->second;
}

const TXMLSourceMap::TAttribute *TXMLSourceMap::Find(xmlAttrPtr attribute) const
{
    const auto found = FAttributes.find(attribute);
    return found == FAttributes.end() ? nullptr : found->second;
}
