#pragma once

#include "XMLDocument.h"

#include <QString>
#include <memory>

// The element under a binding and the lookups the bindings share. A lookup finds the first
// attribute or child element, in document order, whose name or whose name without its prefix is
// the wanted name, and adds an empty one when there is none: reads can change the document.
class TXMLNode {
public:
    TXMLNode(std::shared_ptr<TXMLDocument> document, TXMLTree::TIndex node);
    virtual ~TXMLNode() = default;

    TXMLTree::TIndex Node() const { return FNode; }
    TXMLTree &Tree() const { return FDocument->Tree(); }
    const std::shared_ptr<TXMLDocument> &Document() const { return FDocument; }
    QString QualifiedName() const;

protected:
    TXMLTree::TAttributeRef AttributeNode(const char *name) const;
    TXMLTree::TIndex ChildElement(const char *name) const;

    QString ReadText(const char *attribute) const;
    int ReadInteger(const char *attribute) const;
    void WriteText(const char *attribute, const QString &value) const;
    void WriteInteger(const char *attribute, int value) const;

    // The single text (or CDATA) child of the child element `element`; an element without
    // children gains an empty text node first. Throws EXMLNodeError otherwise.
    TXMLTree::TIndex SingleTextNode(const char *element) const;

private:
    std::shared_ptr<TXMLDocument> FDocument;
    TXMLTree::TIndex FNode;
};

// The generic node operations every binding shares, over the interface it implements.
template <class Interface> class TXMLBoundNode : public Interface, public TXMLNode {
public:
    using TXMLNode::TXMLNode;
    QString NodeName() const override { return QualifiedName(); }
    std::shared_ptr<IXMLDocument> OwnerDocument() const override { return Document(); }
};

// Throws EXMLNodeError when value holds a character that an XML 1.0 file cannot carry.
void CheckXmlChars(const QString &value, const QString &where);
