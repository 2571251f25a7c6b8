#pragma once

#include "XMLSourceText.h"

#include <libxml/tree.h>
#include <optional>
#include <span>
#include <vector>

// Where each node of a freshly parsed document stands in its source text, and what it held then.
// Spans are in the units of TXMLSourceText. The map is made once, right after the parse, and never
// changes: at a save it is the record of the original against which the edited tree is compared.
//
// The records sit in flat lists, and each node and attribute of the tree keeps its record's number
// in libxml2's field for the application (_private): a server list of a few hundred thousand
// entries holds millions of nodes and attributes, and a table keyed by their addresses took more
// memory than libxml2's tree and most of the load's time.
class TXMLSourceMap {
public:
    // A place in the text, in its units, or in the map's store of contents (Text()). Both fit in
    // 32 bits: the text of a map holds at most MaxUnits units, and Build fails where the contents
    // would not fit.
    using TPlace = qint32;
    static constexpr qsizetype MaxUnits = qsizetype(1) << 29;

    // Content as libxml2 read it (UTF-8), kept in the map's store of texts: see Text().
    struct TStoredText {
        TPlace Offset = 0;
        TPlace Size = 0;
    };

    struct TAttribute {
        xmlAttrPtr Node = nullptr;
        TPlace SpaceStart = 0; // the whitespace before the name
        TPlace NameStart = 0;
        TPlace NameEnd = 0;
        TPlace ValueStart = 0; // inside the quotes
        TPlace ValueEnd = 0;
        char16_t Quote = u'"';
        TStoredText Value;
    };

    struct TNode {
        xmlNodePtr Node = nullptr;
        TPlace Start = 0;
        TPlace End = 0;
        TStoredText Content; // text, CDATA, comment, PI
        // Elements only.
        TPlace NameEnd = 0;
        TPlace TagClose = 0;     // the "/>" or ">" that ends the start tag
        TPlace ContentStart = 0; // after the start tag
        TPlace ContentEnd = 0;   // at the end tag ("</"); ContentStart for an empty element tag
        bool EmptyElementTag = false;
        // Where its attributes (those libxml2 holds as properties, in order) and its children
        // stand in the map's lists: see Attributes() and Children().
        TPlace FirstAttribute = 0;
        TPlace AttributeCount = 0;
        TPlace FirstChild = 0;
        TPlace ChildCount = 0;
    };

    // Maps the tree onto the text; nothing when the text does not hold the tree as the scan reads
    // it, holds more than MaxUnits or contents (with entities expanded) of more than 2 GiB. Only
    // one map may be built for a document, which it must outlive.
    static std::optional<TXMLSourceMap> Build(xmlDocPtr doc, const TXMLSourceText &text);

    TXMLSourceMap() = default;
    TXMLSourceMap(TXMLSourceMap &&) = default;
    TXMLSourceMap &operator=(TXMLSourceMap &&) = default;
    TXMLSourceMap(const TXMLSourceMap &) = delete;
    TXMLSourceMap &operator=(const TXMLSourceMap &) = delete;

    // The record of a node or attribute the parse made; null for one made since.
    const TNode *Find(xmlNodePtr node) const;
    const TAttribute *Find(xmlAttrPtr attribute) const;
    std::span<const TAttribute> Attributes(const TNode &element) const;
    std::span<const xmlNodePtr> Children(const TNode &element) const;
    QByteArrayView Text(TStoredText text) const
    {
        return QByteArrayView(FTexts).sliced(text.Offset, text.Size);
    }
    const std::vector<xmlNodePtr> &DocumentChildren() const { return FDocumentChildren; }

private:
    friend class TXMLSourceScanner;
    std::vector<TNode> FNodes;
    std::vector<TAttribute> FAttributes; // each element's in a run of their own
    std::vector<xmlNodePtr> FChildren;   // each element's in a run of their own
    QByteArray FTexts;                   // the contents and values, one after another
    std::vector<xmlNodePtr> FDocumentChildren;
};

// UTF-8 content of a node as libxml2 holds it (attribute values included).
QByteArray NodeContent(xmlNodePtr node);
QByteArray AttributeValue(xmlAttrPtr attribute);
// The name with its namespace prefix, as written in a tag.
QByteArray QualifiedNodeName(const xmlNs *ns, const xmlChar *name);
