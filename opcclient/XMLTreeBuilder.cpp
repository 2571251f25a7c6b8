/*
 * Follows libxml2's SAX2 events through the decoded source with one cursor, FPos. The
 * start-document event creates the text and the tree; each later event must find its own markup at
 * FPos, adds or completes a record there and moves FPos past it. FStack holds the elements still
 * open, so its top is the parent of the next record, and index 0, the document, is the parent when
 * it is empty. FOpen and FPending hold a text or CDATA node until another kind of event shows that
 * its characters are complete. A mismatch sets FFailed for good: the handlers then do nothing more
 * and Finish, called after the parse, returns null.
 */
#include "XMLTreeBuilder.h"

#include "XMLParseState.h"

#include <algorithm>
#include <libxml/SAX2.h>

namespace {

using TKind = TXMLTree::TKind;

// Exactly the four characters XML counts as white space; a wider Unicode test would also skip
// characters, such as a no-break space, that are content.
bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// Null becomes an empty array, so callers need no test of their own for a missing string. The
// bytes are copied and outlast the event.
QByteArray chars(const xmlChar *text)
{
    return text ? QByteArray(reinterpret_cast<const char *>(text)) : QByteArray();
}

} // namespace

TXMLTreeBuilder *TXMLTreeBuilder::Of(void *context)
{
    return static_cast<TParseState *>(static_cast<xmlParserCtxtPtr>(context)->_private)->Builder;
}

void TXMLTreeBuilder::Install(xmlSAXHandler *sax)
{
    sax->startDocument = OnStartDocument;
    sax->internalSubset = OnInternalSubset;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    // One handler for both: libxml2 then never asks whether whitespace is ignorable, which it
    // would answer from its own tree.
    sax->characters = OnCharacters;
    sax->ignorableWhitespace = OnCharacters;
    sax->cdataBlock = OnCData;
    sax->comment = OnComment;
    sax->processingInstruction = OnProcessingInstruction;
    sax->reference = OnReference;
}

void TXMLTreeBuilder::OnStartDocument(void *context)
{
    // libxml2's own handler still runs first and creates its document, which the document type
    // declaration is later attached to.
    xmlSAX2StartDocument(context);
    Of(context)->Start(static_cast<xmlParserCtxtPtr>(context));
}

void TXMLTreeBuilder::Start(xmlParserCtxtPtr context)
{
    // The converter the parser chose from the start of the file is the encoding it reads in.
    const xmlParserInputPtr input = context->input;
    const char *encoding =
        input && input->buf && input->buf->encoder ? input->buf->encoder->name : nullptr;
    std::unique_ptr<TXMLSourceText> text;
    try {
        text = std::make_unique<TXMLSourceText>(FSource, encoding);
    } catch (...) {
        // An exception must not unwind through libxml2's C frames, so it is kept here and Finish
        // throws it again. FTree stays null, which makes Active() false for the rest of the parse.
        FRefusal = std::current_exception();
        return;
    }
    if (text->Size() > TXMLTree::MaxUnits)
        return Fail();
    // A plain pointer into the text the tree is about to own: it has to be taken before the move,
    // and it is valid only as long as the tree lives.
    FText = text.get();
    FSize = quint32(text->Size());
    FTree = std::make_unique<TXMLTree>(std::move(text));
    // Every node but a text starts at a "<", and a text stands between two others; each
    // attribute has its "=". Reserved room that no record takes is never touched.
    // Counted over the bytes the caller holds: a non-const begin() would copy the whole file.
    const QByteArrayView bytes(FSource);
    const auto markup = std::count(bytes.begin(), bytes.end(), '<');
    FTree->Reserve(2 * markup + 2, std::count(bytes.begin(), bytes.end(), '='));
    // The XML declaration raises no event and gets no record, so the cursor steps over it here.
    // The space test tells it from a processing instruction such as "<?xml-stylesheet", whose unit
    // 5 is "-" and which must stay for Leaf to match. The size test comes before Unit(5) to keep
    // that read inside the text.
    if (At(0, u"<?xml") && FSize > 5 && isSpace(Unit(5))) {
        const qint64 end = After(5, u"?>");
        if (end < 0)
            return Fail();
        FPos = quint32(end);
    }
}

// The tree is moved out, so it can be fetched only once; a later call returns null.
std::unique_ptr<TXMLTree> TXMLTreeBuilder::Finish()
{
    if (FRefusal)
        std::rethrow_exception(FRefusal);
    // Three signs that scan and parser parted: a failure or no tree at all, an element never
    // closed, or something other than white space left after the last node.
    if (!Active() || !FStack.empty() || SkipSpace(FPos) != FSize)
        return nullptr;
    return std::move(FTree);
}

bool TXMLTreeBuilder::At(quint32 pos, std::u16string_view text) const
{
    // Added in 64 bits, since a sum near the top of quint32 would wrap and pass the test.
    if (qint64(pos) + qint64(text.size()) > FSize)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (Unit(pos + quint32(i)) != text[i])
            return false;
    return true;
}

// The result is the position just past the first match at or after pos, or -1 when there is none.
// In "<?a b?>" a search for "?>" from 2 matches at 5 and returns 7.
qint64 TXMLTreeBuilder::After(quint32 pos, std::u16string_view text) const
{
    for (; qint64(pos) + qint64(text.size()) <= FSize; ++pos)
        if (Unit(pos) == text[0] && At(pos, text))
            return qint64(pos) + qint64(text.size());
    return -1;
}

quint32 TXMLTreeBuilder::SkipSpace(quint32 pos) const
{
    while (pos < FSize && isSpace(Unit(pos)))
        ++pos;
    return pos;
}

// An ASCII name must be written as such; another is taken on trust, the markup around it having
// matched.
bool TXMLTreeBuilder::SpanIs(quint32 from, quint32 to, QByteArrayView utf8) const
{
    if (to <= from)
        return false;
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    if (qsizetype(to - from) != utf8.size())
        return false;
    for (quint32 i = from; i < to; ++i)
        if (Unit(i) != char16_t(utf8[i - from]))
            return false;
    return true;
}

// libxml2 reports these references as characters, so they belong inside a text node. Any other "&"
// names an entity and ends the text's span. "&#" covers decimal and hexadecimal forms alike.
bool TXMLTreeBuilder::PredefinedOrCharacterReference(quint32 pos) const
{
    return At(pos, u"&#") || At(pos, u"&amp;") || At(pos, u"&lt;") || At(pos, u"&gt;") ||
           At(pos, u"&apos;") || At(pos, u"&quot;");
}

// Settles the open text or CDATA node. It has to run before another node is added or an element
// ends, because only then are the reported characters complete. With no node open it does nothing.
void TXMLTreeBuilder::CloseOpen()
{
    if (FOpen == TXMLTree::None)
        return;
    const TXMLTree::TNode &record = FTree->Record(FOpen);
    // Both kinds are compared in UTF-8 with what libxml2 reported. Text has to be decoded, whereas
    // CDATA has no references and is compared by its original content. Only a difference costs a
    // stored copy.
    const bool same = FTree->Kind(FOpen) == TKind::Text
                          ? FTree->DecodesTo(record.Start, record.End, false, FPending)
                          : FTree->OriginalContent(FOpen).toUtf8() == FPending;
    if (!same)
        FTree->KeepParsedContent(FOpen, FPending);
    FOpen = TXMLTree::None;
    FPending.clear();
}

void TXMLTreeBuilder::OnStartElement(void *context, const xmlChar *localName, const xmlChar *prefix,
                                     const xmlChar *, int, const xmlChar **, int attributeCount,
                                     int defaultedCount, const xmlChar **attributes)
{
    QByteArray name = chars(localName);
    if (prefix)
        name.prepend(chars(prefix) + ':');
    // Attributes the DTD defaults are not the file's: libxml2's tree leaves them out too.
    Of(context)->StartElement(name, attributeCount - defaultedCount, attributes);
}

void TXMLTreeBuilder::StartElement(const QByteArray &name, int attributeCount,
                                   const xmlChar **attributes)
{
    if (!Active())
        return;
    CloseOpen();
    // Zero means the root element is starting. White space outside the root raises no event, so it
    // is skipped here; inside an element it would be text already consumed by Characters.
    const TXMLTree::TIndex parent = Current();
    if (parent == 0)
        FPos = SkipSpace(FPos);
    if (!At(FPos, u"<"))
        return Fail();
    const TXMLTree::TIndex node = FTree->AddRecord(parent, TKind::Element, FPos);
    const quint32 nameEnd = FTree->ScanName(FPos + 1);
    if (!SpanIs(FPos + 1, nameEnd, name))
        return Fail();

    // Attributes of all elements share one list, and an element owns the consecutive range that
    // begins at first. Nothing else may append to the list until SetAttributes records that range.
    std::vector<TXMLTree::TAttribute> &list = FTree->MutableAttributes();
    const auto first = quint32(list.size());
    int index = 0;
    quint32 at = nameEnd;
    bool empty = false;
    for (;;) {
        const quint32 spaceStart = at;
        at = SkipSpace(at);
        if (At(at, u"/>")) {
            empty = true;
            at += 2;
            break;
        }
        if (At(at, u">")) {
            at += 1;
            break;
        }
        // Neither the tag's end nor white space follows, though an attribute needs white space
        // before it.
        if (at == spaceStart)
            return Fail();
        TXMLTree::TAttribute attribute;
        attribute.NameStart = at;
        const quint32 attributeNameEnd = FTree->ScanName(at);
        at = SkipSpace(attributeNameEnd);
        if (attributeNameEnd == attribute.NameStart || !At(at, u"="))
            return Fail();
        at = SkipSpace(at + 1);
        if (!At(at, u"\"") && !At(at, u"'"))
            return Fail();
        const char16_t quote = Unit(at);
        const quint32 valueStart = at + 1;
        quint32 close = valueStart;
        // Only the quote that opened the value closes it, so a="it's" runs on to the second double
        // quote.
        while (close < FSize && Unit(close) != quote)
            ++close;
        if (close >= FSize)
            return Fail();
        attribute.ValueEnd = close;
        at = close + 1;
        // Namespace declarations are no attributes in libxml2's tree.
        if (At(attribute.NameStart, u"xmlns") &&
            (attributeNameEnd - attribute.NameStart == 5 || Unit(attribute.NameStart + 5) == u':'))
            continue;
        // index counts the attributes libxml2 reported, not the ones written, as namespace
        // declarations are passed over above. More written than reported is a mismatch, and
        // reading on would leave the array.
        if (index >= attributeCount)
            return Fail();
        // SAX2 gives five pointers for each attribute: local name, prefix, namespace URI, value
        // start and value end. Attribute 1 thus begins at slot 5, with its value between the
        // pointers in slots 8 and 9; the value is not zero-terminated, hence the explicit length.
        const xmlChar **given = attributes + 5 * index;
        QByteArray attributeName = chars(given[0]);
        if (given[1])
            attributeName.prepend(chars(given[1]) + ':');
        if (!SpanIs(attribute.NameStart, attributeNameEnd, attributeName))
            return Fail();
        // The value as the parser hands it on, with "&" kept as "&#38;" for the tree builder to
        // read again.
        QByteArray value(reinterpret_cast<const char *>(given[3]), given[4] - given[3]);
        value.replace("&#38;", "&");
        list.push_back(attribute);
        const auto ref = TXMLTree::TAttributeRef(list.size() - 1);
        if (!FTree->DecodesTo(valueStart, attribute.ValueEnd, true, value))
            FTree->KeepParsedValue(ref, value);
        ++index;
    }
    // Catches the opposite case, an attribute reported but not found in the tag.
    if (index != attributeCount)
        return Fail();
    FTree->SetAttributes(node, first, quint32(list.size()) - first);
    FPos = at;
    if (empty)
        FTree->SetEmptyElementTag(node);
    // An empty-element tag is pushed too, because libxml2 sends an end event for it as well.
    FStack.push_back(node);
}

void TXMLTreeBuilder::OnEndElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
{
    Of(context)->EndElement();
}

void TXMLTreeBuilder::EndElement()
{
    if (!Active())
        return;
    CloseOpen();
    if (FStack.empty())
        return Fail();
    const TXMLTree::TIndex node = FStack.back();
    FStack.pop_back();
    TXMLTree::TNode &record = FTree->MutableRecord(node);
    // "<a/>" has no end tag to match: StartElement left FPos just after "/>", and that is where
    // the element ends.
    if (FTree->IsEmptyElementTag(node)) {
        record.End = FPos;
        return;
    }
    if (!At(FPos, u"</"))
        return Fail();
    const quint32 start = record.Start;
    const quint32 nameEnd = FTree->ScanName(FPos + 2);
    const quint32 startNameEnd = FTree->ScanName(start + 1);
    // The end tag is checked against the element's own start tag in the source, length first and
    // then unit by unit, so prefixes and non-ASCII names are compared exactly as written.
    if (nameEnd - (FPos + 2) != startNameEnd - (start + 1))
        return Fail();
    for (quint32 i = 0; i < nameEnd - (FPos + 2); ++i)
        if (Unit(FPos + 2 + i) != Unit(start + 1 + i))
            return Fail();
    const quint32 at = SkipSpace(nameEnd);
    if (!At(at, u">"))
        return Fail();
    FPos = at + 1;
    FTree->MutableRecord(node).End = FPos;
}

void TXMLTreeBuilder::OnCharacters(void *context, const xmlChar *characters, int length)
{
    Of(context)->Characters(QByteArrayView(characters, length));
}

// The first event of a run claims the whole span in the source; later ones only add to FPending,
// as libxml2 may split a run. For "a&amp;b" the first call moves FPos over all 7 units, and after
// the last one FPending holds "a&b".
void TXMLTreeBuilder::Characters(QByteArrayView characters)
{
    if (!Active())
        return;
    // libxml2 adds characters to a text node that is its element's last child.
    if (FOpen != TXMLTree::None && FTree->Kind(FOpen) == TKind::Text) {
        FPending.append(characters);
        return;
    }
    CloseOpen();
    // Characters are only expected inside an element; the document itself takes no text node.
    if (Current() == 0)
        return Fail();
    quint32 end = FPos;
    while (end < FSize && Unit(end) != u'<' &&
           (Unit(end) != u'&' || PredefinedOrCharacterReference(end)))
        ++end;
    // Characters were reported, but markup, an entity reference or the end of the text stands at
    // the cursor.
    if (end == FPos)
        return Fail();
    FOpen = FTree->AddRecord(Current(), TKind::Text, FPos);
    FTree->MutableRecord(FOpen).End = end;
    FPending = characters.toByteArray();
    FPos = end;
}

void TXMLTreeBuilder::OnCData(void *context, const xmlChar *value, int length)
{
    Of(context)->CData(QByteArrayView(value, length));
}

void TXMLTreeBuilder::CData(QByteArrayView value)
{
    if (!Active())
        return;
    // A section right after another joins it in one node, as in libxml2's tree.
    const bool joins = FOpen != TXMLTree::None && FTree->Kind(FOpen) == TKind::CData;
    if (!joins)
        CloseOpen();
    if (!At(FPos, u"<![CDATA["))
        return Fail();
    // The 9 units are the length of "<![CDATA[".
    const qint64 end = After(FPos + 9, u"]]>");
    if (end < 0 || Current() == 0)
        return Fail();
    if (!joins) {
        FOpen = FTree->AddRecord(Current(), TKind::CData, FPos);
        FPending.clear();
    }
    // For a joined section this extends the existing record, so one node then spans both sections
    // with the delimiters between them.
    FTree->MutableRecord(FOpen).End = quint32(end);
    FPending.append(value);
    FPos = quint32(end);
}

// Adds a node without children whose extent follows from its delimiters alone. What the event
// reported is not compared.
void TXMLTreeBuilder::Leaf(TKind kind, std::u16string_view opener, std::u16string_view closer)
{
    if (!Active())
        return;
    CloseOpen();
    if (Current() == 0)
        FPos = SkipSpace(FPos);
    if (!At(FPos, opener))
        return Fail();
    // The search starts behind the opener, so the dashes of "<!--" cannot serve as part of the
    // closing "-->".
    const qint64 end = After(FPos + quint32(opener.size()), closer);
    if (end < 0)
        return Fail();
    const TXMLTree::TIndex node = FTree->AddRecord(Current(), kind, FPos);
    FTree->MutableRecord(node).End = quint32(end);
    FPos = quint32(end);
}

void TXMLTreeBuilder::OnComment(void *context, const xmlChar *)
{
    // Comments inside the document type declaration belong to it.
    if (static_cast<xmlParserCtxtPtr>(context)->inSubset == 0)
        Of(context)->Leaf(TKind::Comment, u"<!--", u"-->");
}

void TXMLTreeBuilder::OnProcessingInstruction(void *context, const xmlChar *, const xmlChar *)
{
    if (static_cast<xmlParserCtxtPtr>(context)->inSubset == 0)
        Of(context)->Leaf(TKind::PI, u"<?", u"?>");
}

void TXMLTreeBuilder::OnReference(void *context, const xmlChar *)
{
    // The load refuses every entity a reference could name; no reference stays a node.
    Of(context)->Fail();
}

void TXMLTreeBuilder::OnInternalSubset(void *context, const xmlChar *name,
                                       const xmlChar *externalId, const xmlChar *systemId)
{
    // libxml2 needs its own DTD object, as the declarations in the subset are stored there.
    xmlSAX2InternalSubset(context, name, externalId, systemId);
    Of(context)->DocumentType();
}

void TXMLTreeBuilder::DocumentType()
{
    if (!Active())
        return;
    FPos = SkipSpace(FPos);
    if (!At(FPos, u"<!DOCTYPE"))
        return Fail();
    // The event comes before libxml2 reads the bracketed part, yet the cursor jumps over the whole
    // declaration now. That is why the comment and PI handlers ignore events while inSubset is
    // set.
    const qint64 end = AfterDoctype(FPos);
    if (end < 0)
        return Fail();
    const TXMLTree::TIndex node = FTree->AddRecord(0, TKind::DocumentType, FPos);
    FTree->MutableRecord(node).End = quint32(end);
    FPos = quint32(end);
}

// Just after the document type declaration at pos: quoted literals, the internal subset in
// brackets and the comments and PIs inside it are stepped over.
qint64 TXMLTreeBuilder::AfterDoctype(quint32 start) const
{
    // Counts open brackets; a ">" ends the declaration only at depth 0. In <!DOCTYPE r [<!ENTITY e
    // "]>">]> the literal is stepped over whole, the ">" of the ENTITY is met at depth 1 and
    // passed, "]" brings the depth back to 0, and the last ">" returns.
    int depth = 0;
    qint64 pos = start;
    while (pos >= 0 && pos < FSize) {
        const auto at = quint32(pos);
        const char16_t u = Unit(at);
        if (u == u'"' || u == u'\'') {
            qint64 close = at + 1;
            while (close < FSize && Unit(quint32(close)) != u)
                ++close;
            if (close >= FSize)
                return -1;
            pos = close + 1;
        } else if (depth > 0 && At(at, u"<!--")) {
            // Stepping over the comment whole keeps an apostrophe or bracket in it from being
            // taken for markup. An unclosed one makes pos -1, which ends the loop and returns -1.
            pos = After(at + 4, u"-->");
        } else if (depth > 0 && At(at, u"<?")) {
            pos = After(at + 2, u"?>");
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
    }
    return -1;
}
