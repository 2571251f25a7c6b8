#pragma once

#include "XMLSourceText.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

// An opcclient.conf document as records over its source text: the nodes and attributes the parse
// read, each by where it stands in the text (places in the text's units, 32 bits), and the edits
// made since beside them. Nothing of the text is copied: a value is decoded from its place when
// read. A server list of a few hundred thousand entries costs about as much as its text.
//
// Nodes are numbered; node 0 is the document. Children form a list through Next; the first
// child's Prev is the last child, so that an append finds the end at once. A node does not know
// its parent: every walk comes from above. A removed node stays
// in its list, marked, so that it can be put back where it stood; every read skips it.
class TXMLTree {
public:
    using TIndex = quint32;
    static constexpr TIndex None = 0xFFFFFFFFu;
    static constexpr qsizetype MaxUnits = qsizetype(1) << 30;

    enum class TKind : quint8 { Document, Element, Text, CData, Comment, PI, DocumentType };

    struct TNode {
        quint32 Start = 0; // the markup, in units; 0 for a node the load did not read
        quint32 End = 0;
        TIndex Prev = None; // of the first child: the last
        TIndex Next = None;
        TIndex FirstChild = None;
        quint32 FirstAttribute = 0; // its attributes as written, one run of the list
        quint32 Bits = 0;           // kind, flags, attribute count: see below
    };

    // The rest of an attribute's markup is found from these two: the whitespace before the name,
    // the "=" and the opening quote.
    struct TAttribute {
        quint32 NameStart = 0;
        quint32 ValueEnd = 0; // at the closing quote
    };

    // A reference to an attribute: one the load read (below the number of those), or one added.
    using TAttributeRef = quint32;

    explicit TXMLTree(std::unique_ptr<TXMLSourceText> text);
    TXMLTree(const TXMLTree &) = delete;
    TXMLTree &operator=(const TXMLTree &) = delete;

    const TXMLSourceText &Text() const { return *FText; }

    // Reading the structure. The skipping reads leave out removed nodes.
    TKind Kind(TIndex node) const { return TKind(FNodes[node].Bits & KindMask); }
    const TNode &Record(TIndex node) const { return FNodes[node]; }
    bool IsRemoved(TIndex node) const { return FNodes[node].Bits & RemovedBit; }
    bool IsNew(TIndex node) const { return FNodes[node].Bits & NewBit; }
    bool IsEmptyElementTag(TIndex node) const { return FNodes[node].Bits & EmptyTagBit; }
    TIndex FirstChild(TIndex node) const { return SkipRemoved(FNodes[node].FirstChild); }
    TIndex NextSibling(TIndex node) const { return SkipRemoved(FNodes[node].Next); }
    // Every child in order, the removed ones too.
    TIndex AnyFirstChild(TIndex node) const { return FNodes[node].FirstChild; }
    TIndex AnyNext(TIndex node) const { return FNodes[node].Next; }
    // The first element child of the document.
    TIndex RootElement() const;

    // The name as written (prefix included) of an element, or the target of a PI.
    QString Name(TIndex node) const;
    // Whether the name, or its part after the last colon, is wanted (ASCII).
    bool NameMatches(TIndex node, QLatin1StringView wanted) const;
    bool NameIs(TIndex node, QLatin1StringView wanted) const;

    // The characters of a text or CDATA node (CDATA sections met one after another are one node),
    // or the content of a comment or PI, as libxml2 reads them.
    QString Content(TIndex node) const;
    QString OriginalContent(TIndex node) const;
    void SetContent(TIndex node, const QString &value);
    // Whether a write gave the node or attribute a value (perhaps the same as before).
    bool HasContentEdit(TIndex node) const { return FContents.count(node) > 0; }
    bool HasValueEdit(TAttributeRef ref) const
    {
        return ref < FValueEdited.size() && FValueEdited[ref];
    }

    // Attributes: those read, in the order written, then those added.
    quint32 AttributeCount(TIndex element) const { return FNodes[element].Bits >> CountShift; }
    const TAttribute &OriginalAttribute(TAttributeRef ref) const { return FAttributes[ref]; }
    bool IsAdded(TAttributeRef ref) const { return ref >= FAttributes.size(); }
    std::vector<TAttributeRef> Attributes(TIndex element) const;
    // The first attribute whose name, or whose name after its prefix, is wanted; None if none.
    TAttributeRef FindAttribute(TIndex element, QLatin1StringView wanted) const;
    const std::vector<TAttributeRef> *AddedAttributes(TIndex element) const;
    QString AttributeName(TAttributeRef ref) const;
    bool AttributeNameMatches(TAttributeRef ref, QLatin1StringView wanted) const;
    QString AttributeValue(TAttributeRef ref) const;
    // Whether AttributeValue would be value (utf8: the same in UTF-8), read in place.
    bool AttributeValueIs(TAttributeRef ref, const QString &value, QByteArrayView utf8) const;
    QString OriginalAttributeValue(TAttributeRef ref) const;
    char16_t Quote(TAttributeRef ref) const;
    // Places of an attribute the load read: inside the quotes, and the whitespace before it.
    quint32 ValueStart(TAttributeRef ref) const;
    quint32 SpaceStart(TAttributeRef ref) const;
    void SetAttributeValue(TAttributeRef ref, const QString &value);
    TAttributeRef AddAttribute(TIndex element, const QByteArray &name);

    // Places an element's markup holds, found from its record.
    quint32 NameEnd(TIndex element) const;
    quint32 TagClose(TIndex element) const;     // the "/>" or ">" that ends the start tag
    quint32 ContentStart(TIndex element) const; // after the start tag
    quint32 ContentEnd(TIndex element) const;   // at "</"; ContentStart for an empty element tag

    // Edits of the structure.
    TIndex NewElement(const QByteArray &name);
    TIndex NewText(const QString &content);
    void Append(TIndex parent, TIndex node);
    void InsertBefore(TIndex parent, TIndex before, TIndex node);
    void SetRemoved(TIndex node, bool removed);

    // Used while the tree is built.
    TIndex AddRecord(TIndex parent, TKind kind, quint32 start);
    TNode &MutableRecord(TIndex node) { return FNodes[node]; }
    void SetEmptyElementTag(TIndex node) { FNodes[node].Bits |= EmptyTagBit; }
    void SetAttributes(TIndex element, quint32 first, quint32 count);
    std::vector<TAttribute> &MutableAttributes() { return FAttributes; }
    void KeepParsedContent(TIndex node, QByteArray utf8)
    {
        FParsedContents[node] = std::move(utf8);
    }
    void KeepParsedValue(TAttributeRef ref, QByteArray utf8)
    {
        FParsedValues[ref] = std::move(utf8);
    }
    void Reserve(qsizetype nodes, qsizetype attributes);
    // Decoding of a span as libxml2 reads it: references and line ends; attribute values also
    // with their whitespace made spaces.
    QString DecodeValue(quint32 from, quint32 to, bool attribute) const;
    // Whether the span decodes to utf8, without decoding where the span needs none.
    bool DecodesTo(quint32 from, quint32 to, bool attribute, QByteArrayView utf8) const;
    // Just after the name starting at pos.
    quint32 ScanName(quint32 pos) const;

private:
    static constexpr quint32 KindMask = 0x7;
    static constexpr quint32 EmptyTagBit = 0x8;
    static constexpr quint32 RemovedBit = 0x10;
    static constexpr quint32 NewBit = 0x20;
    static constexpr int CountShift = 8;

    TIndex SkipRemoved(TIndex node) const
    {
        while (node != None && IsRemoved(node))
            node = FNodes[node].Next;
        return node;
    }
    bool SpanMatches(quint32 from, quint32 to, QLatin1StringView wanted) const;
    QString DecodeSections(quint32 from, quint32 to) const;

    struct TAddedAttribute {
        TIndex Element = None;
        QByteArray Name;
        QString Value;
    };

    std::unique_ptr<TXMLSourceText> FText;
    std::vector<TNode> FNodes;
    std::vector<TAttribute> FAttributes;
    // What libxml2 read where the decoding of the span gives other characters (an attribute
    // declared of another type than CDATA has its whitespace collapsed, ...): UTF-8.
    std::unordered_map<TIndex, QByteArray> FParsedContents;
    std::unordered_map<TAttributeRef, QByteArray> FParsedValues;
    // The edits.
    std::unordered_map<TIndex, QString> FContents;
    std::unordered_map<TAttributeRef, QString> FValues;
    std::vector<bool> FValueEdited; // of the attributes read: whether FValues holds one
    std::unordered_map<TIndex, QByteArray> FNewNames;
    std::vector<TAddedAttribute> FAdded;
    std::unordered_map<TIndex, std::vector<TAttributeRef>> FAddedOf;
};
