#pragma once

#include "XMLSourceText.h"

#include <libxml/tree.h>
#include <optional>
#include <unordered_map>
#include <vector>

// Where each node of a freshly parsed document stands in its source text, and what it held then.
// Spans are in the units of TXMLSourceText. The map is made once, right after the parse, and never
// changes: at a save it is the record of the original against which the edited tree is compared.
class TXMLSourceMap {
public:
    struct TAttribute {
        xmlAttrPtr Node = nullptr;
        qsizetype SpaceStart = 0; // the whitespace before the name
        qsizetype NameStart = 0;
        qsizetype NameEnd = 0;
        qsizetype ValueStart = 0; // inside the quotes
        qsizetype ValueEnd = 0;
        char16_t Quote = u'"';
        QByteArray Value; // as libxml2 read it, UTF-8
    };

    struct TNode {
        qsizetype Start = 0;
        qsizetype End = 0;
        QByteArray Content; // text, CDATA, comment, PI: as libxml2 read it
        // Elements only.
        qsizetype NameEnd = 0;
        qsizetype TagClose = 0;     // the "/>" or ">" that ends the start tag
        qsizetype ContentStart = 0; // after the start tag
        qsizetype ContentEnd = 0;   // at the end tag ("</"); ContentStart for an empty element tag
        bool EmptyElementTag = false;
        std::vector<TAttribute> Attributes; // those libxml2 holds as properties, in order
        std::vector<xmlNodePtr> Children;
    };

    // Maps the tree onto the text; nothing when the text does not hold the tree as the scan reads
    // it.
    static std::optional<TXMLSourceMap> Build(xmlDocPtr doc, const TXMLSourceText &text);

    TXMLSourceMap() = default;
    TXMLSourceMap(TXMLSourceMap &&) = default; // the attribute index points into the nodes
    TXMLSourceMap &operator=(TXMLSourceMap &&) = default;
    TXMLSourceMap(const TXMLSourceMap &) = delete;
    TXMLSourceMap &operator=(const TXMLSourceMap &) = delete;

    const TNode *Find(xmlNodePtr node) const;
    const TAttribute *Find(xmlAttrPtr attribute) const;
    const std::vector<xmlNodePtr> &DocumentChildren() const { return FDocumentChildren; }

private:
    friend class TXMLSourceScanner;
    std::unordered_map<xmlNodePtr, TNode> FNodes;
    std::unordered_map<xmlAttrPtr, const TAttribute *> FAttributes;
    std::vector<xmlNodePtr> FDocumentChildren;
};

// UTF-8 content of a node as libxml2 holds it (attribute values included).
QByteArray NodeContent(xmlNodePtr node);
QByteArray AttributeValue(xmlAttrPtr attribute);
// The name with its namespace prefix, as written in a tag.
QByteArray QualifiedNodeName(const xmlNs *ns, const xmlChar *name);
