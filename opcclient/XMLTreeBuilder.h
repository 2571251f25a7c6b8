#pragma once

#include "XMLTree.h"

#include <QByteArray>
#include <exception>
#include <libxml/parser.h>
#include <memory>
#include <vector>

// Builds a TXMLTree while libxml2 parses: the parser's SAX2 events that would make libxml2's own
// tree make records instead, each found in the source by a scan that follows the events. libxml2
// stays the judge of the file (well-formedness, encodings, entities); the builder only learns
// where each node stands. Where the characters a value decodes to from its place differ from
// those libxml2 reported, libxml2's are kept beside the record.
class TXMLTreeBuilder {
public:
    explicit TXMLTreeBuilder(const QByteArray &source) : FSource(source) {}

    // Puts the builder's handlers in place of the tree builder's; the context's _private must be
    // a TParseState naming this builder.
    static void Install(xmlSAXHandler *sax);

    // After the parse: the tree, or null when the scan could not follow the parser. Throws the
    // refusal of the file's encoding (EXMLParseError) met at the start.
    std::unique_ptr<TXMLTree> Finish();
    QString EncodingName() const { return FText ? FText->EncodingName() : QString(); }

private:
    static TXMLTreeBuilder *Of(void *context);
    static void OnStartDocument(void *context);
    static void OnInternalSubset(void *context, const xmlChar *name, const xmlChar *externalId,
                                 const xmlChar *systemId);
    static void OnStartElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                               const xmlChar *uri, int namespaceCount, const xmlChar **namespaces,
                               int attributeCount, int defaultedCount, const xmlChar **attributes);
    static void OnEndElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                             const xmlChar *uri);
    static void OnCharacters(void *context, const xmlChar *characters, int length);
    static void OnCData(void *context, const xmlChar *value, int length);
    static void OnComment(void *context, const xmlChar *value);
    static void OnProcessingInstruction(void *context, const xmlChar *target, const xmlChar *data);
    static void OnReference(void *context, const xmlChar *name);

    void Start(xmlParserCtxtPtr context);
    void StartElement(const QByteArray &name, int attributeCount, const xmlChar **attributes);
    void EndElement();
    void Characters(QByteArrayView characters);
    void CData(QByteArrayView value);
    void Leaf(TXMLTree::TKind kind, std::u16string_view opener, std::u16string_view closer);
    void DocumentType();
    void CloseOpen();
    void Fail() { FFailed = true; }
    bool Active() const { return FTree && !FFailed; }
    TXMLTree::TIndex Current() const { return FStack.empty() ? 0 : FStack.back(); }

    bool At(quint32 pos, std::u16string_view text) const;
    qint64 After(quint32 pos, std::u16string_view text) const;
    quint32 SkipSpace(quint32 pos) const;
    bool SpanIs(quint32 from, quint32 to, QByteArrayView utf8) const;
    bool PredefinedOrCharacterReference(quint32 pos) const;
    qint64 AfterDoctype(quint32 pos) const;
    char16_t Unit(quint32 pos) const { return FText->Unit(pos); }

    QByteArray FSource;
    std::unique_ptr<TXMLTree> FTree;
    const TXMLSourceText *FText = nullptr;
    quint32 FSize = 0;
    quint32 FPos = 0;
    bool FFailed = false;
    std::exception_ptr FRefusal;
    std::vector<TXMLTree::TIndex> FStack;
    // The text or CDATA node the parser may still add characters to, and those it reported.
    TXMLTree::TIndex FOpen = TXMLTree::None;
    QByteArray FPending;
};
