#pragma once

#include "XMLDocument.h"

#include <QString>
#include <libxml/tree.h>
#include <memory>

// The element under a binding and the lookups the bindings share. A lookup finds the first
// attribute or child element, in document order, whose name or whose name without its prefix is
// the wanted name, and adds an empty one when there is none: reads can change the document.
class TXMLNode {
public:
    TXMLNode(std::shared_ptr<TXMLDocument> document, xmlNodePtr node);
    virtual ~TXMLNode() = default;

    xmlNodePtr Node() const { return FNode; }
    const std::shared_ptr<TXMLDocument> &Document() const { return FDocument; }
    QString QualifiedName() const;

protected:
    xmlAttrPtr AttributeNode(const char *name) const;
    xmlNodePtr ChildElement(const char *name) const;

    QString ReadText(const char *attribute) const;
    int ReadInteger(const char *attribute) const;
    void WriteText(const char *attribute, const QString &value) const;
    void WriteInteger(const char *attribute, int value) const;

    // The single text (or CDATA) child of the child element `element`; an element without
    // children gains an empty text node first. Throws EXMLNodeError otherwise.
    xmlNodePtr SingleTextNode(const char *element) const;

private:
    std::shared_ptr<TXMLDocument> FDocument;
    xmlNodePtr FNode;
};

// The generic node operations every binding shares, over the interface it implements.
template <class Interface> class TXMLBoundNode : public Interface, public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString NodeName() const override { return QualifiedName(); }
    std::shared_ptr<IXMLDocument> OwnerDocument() const override { return Document(); }
};

// Text to and from libxml2's UTF-8.
QString FromXmlChars(const xmlChar *text);
// Throws EXMLNodeError when value holds a character that an XML 1.0 file cannot carry.
QByteArray ToXmlChars(const QString &value, const QString &where);
