/*
 * Answers reads of an XML document by scanning its source text at the positions held in the
 * records, and lays edits beside them without touching the text. A read of a loaded value takes
 * the edit if there is one, then the value kept from the parser, and otherwise decodes the span.
 * References to added attributes continue the numbering of the loaded ones, so the loaded list
 * must be complete before an attribute is added or edited. Creating a node can move the node list,
 * so no reference to a record may be held across it.
 */
#include "XMLTree.h"

namespace {

// The four characters XML counts as whitespace. QChar::isSpace accepts more, such as the no-break
// space, which is data in XML.
bool isSpace(char16_t u)
{
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// libxml2 reads every line end, CR LF or CR alone, as LF.
QString withLineFeeds(QString text)
{
    // The pair goes first: replacing single CRs first would turn CR LF into two line feeds.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

} // namespace

// The text must not be null, and its size must fit 32 bits. Node 0 spans all of it and starts
// without children.
TXMLTree::TXMLTree(std::unique_ptr<TXMLSourceText> text) : FText(std::move(text))
{
    FNodes.push_back(
        TNode{0, quint32(FText->Size()), None, None, None, 0, quint32(TKind::Document)});
}

void TXMLTree::Reserve(qsizetype nodes, qsizetype attributes)
{
    FNodes.reserve(size_t(nodes));
    FAttributes.reserve(size_t(attributes));
}

TXMLTree::TIndex TXMLTree::RootElement() const
{
    // Steps over comments, PIs, the document type and removed nodes; None when no element is left.
    for (TIndex child = FirstChild(0); child != None; child = NextSibling(child))
        if (Kind(child) == TKind::Element)
            return child;
    return None;
}

// Stops at the first unit that can follow a name, or at the end of the text. A colon does not stop
// it, so "p:item" is one name; "?" does, for a PI without content such as "<?go?>".
quint32 TXMLTree::ScanName(quint32 pos) const
{
    const auto size = quint32(FText->Size());
    while (pos < size) {
        const char16_t u = FText->Unit(pos);
        if (isSpace(u) || u == u'/' || u == u'>' || u == u'=' || u == u';' || u == u'<' ||
            u == u'?')
            break;
        ++pos;
    }
    return pos;
}

quint32 TXMLTree::NameEnd(TIndex element) const
{
    return ScanName(FNodes[element].Start + 1);
}

// Needs an element the load read, since a new one has no markup to scan. Starting after the last
// recorded value spares a walk over the attributes: in <a x="1" xmlns:p="u"> ValueEnd is 7, so the
// scan starts at 8, steps over the declaration and returns 20, the place of ">".
quint32 TXMLTree::TagClose(TIndex element) const
{
    const TNode &node = FNodes[element];
    const quint32 count = AttributeCount(element);
    quint32 pos =
        count > 0 ? FAttributes[node.FirstAttribute + count - 1].ValueEnd + 1 : NameEnd(element);
    const auto size = quint32(FText->Size());
    // Namespace declarations are no attributes of the record: they are stepped over here.
    for (;;) {
        while (pos < size && isSpace(FText->Unit(pos)))
            ++pos;
        if (pos >= size || FText->Unit(pos) == u'/' || FText->Unit(pos) == u'>')
            return pos;
        pos = ScanName(pos);
        while (pos < size && FText->Unit(pos) != u'"' && FText->Unit(pos) != u'\'')
            ++pos;
        if (pos >= size)
            return pos;
        // The value ends at the same kind of quote that opened it; the other kind, "/" and ">" may
        // all stand inside.
        const char16_t quote = FText->Unit(pos++);
        while (pos < size && FText->Unit(pos) != quote)
            ++pos;
        ++pos;
    }
}

// Two units for "/>", one for ">".
quint32 TXMLTree::ContentStart(TIndex element) const
{
    return TagClose(element) + (IsEmptyElementTag(element) ? 2 : 1);
}

// Works backwards from the end of the element, so the children need not be walked. The end tag
// repeats the start tag's name, whose length is therefore known: in <ab>x</ab > End is 11, the ">"
// is at 10, the space moves pos to 9, and taking off 2 for the name and 2 for "</" gives 5.
quint32 TXMLTree::ContentEnd(TIndex element) const
{
    if (IsEmptyElementTag(element))
        return ContentStart(element);
    const TNode &node = FNodes[element];
    quint32 pos = node.End - 1; // the end tag's ">"
    while (isSpace(FText->Unit(pos - 1)))
        --pos;
    return pos - (NameEnd(element) - node.Start - 1) - 2;
}

// Compares in place, without building a string. The span "p:item" matches "p:item" and "item", but
// not "p"; without a colon both comparisons start at the same unit.
bool TXMLTree::SpanMatches(quint32 from, quint32 to, QLatin1StringView wanted) const
{
    quint32 local = from;
    for (quint32 i = from; i < to; ++i)
        if (FText->Unit(i) == u':')
            local = i + 1;
    const auto same = [&](quint32 start) {
        if (to - start != quint32(wanted.size()))
            return false;
        for (quint32 i = start; i < to; ++i)
            if (FText->Unit(i) !=
                char16_t(static_cast<unsigned char>(wanted[i - start].toLatin1())))
                return false;
        return true;
    };
    return same(from) || same(local);
}

QString TXMLTree::Name(TIndex node) const
{
    // A new node has no markup; a new text node has no entry in the names either and gives an
    // empty string.
    if (IsNew(node)) {
        const auto found = FNewNames.find(node);
        return found == FNewNames.end() ? QString() : QString::fromUtf8(found->second);
    }
    // Past "<?" for a PI, past "<" for an element.
    const quint32 start = FNodes[node].Start + (Kind(node) == TKind::PI ? 2 : 1);
    return FText->Decode(start, ScanName(start));
}

bool TXMLTree::NameMatches(TIndex node, QLatin1StringView wanted) const
{
    if (IsNew(node)) {
        const QString name = Name(node);
        return name == wanted || name.mid(name.lastIndexOf(u':') + 1) == wanted;
    }
    const quint32 start = FNodes[node].Start + 1;
    return SpanMatches(start, ScanName(start), wanted);
}

// Unlike NameMatches, the prefix counts: "p:item" is not "item".
bool TXMLTree::NameIs(TIndex node, QLatin1StringView wanted) const
{
    if (IsNew(node))
        return Name(node) == wanted;
    const quint32 start = FNodes[node].Start + 1;
    const quint32 end = ScanName(start);
    if (end - start != quint32(wanted.size()))
        return false;
    for (quint32 i = start; i < end; ++i)
        if (FText->Unit(i) != char16_t(static_cast<unsigned char>(wanted[i - start].toLatin1())))
            return false;
    return true;
}

// Copies runs of ordinary characters whole and stops where a unit needs translating; run is where
// the uncopied part begins. In "a&#x41;b" the run "a" is copied, the reference gives "A", and the
// next run starts after the ";".
QString TXMLTree::DecodeValue(quint32 from, quint32 to, bool attribute) const
{
    QString out;
    quint32 run = from;
    for (quint32 i = from; i < to; ++i) {
        const char16_t u = FText->Unit(i);
        if (u != u'&' && u != u'\r' && !(attribute && (u == u'\n' || u == u'\t')))
            continue;
        out += FText->Decode(run, i);
        if (u == u'&') {
            quint32 end = i + 1;
            while (end < to && FText->Unit(end) != u';')
                ++end;
            const QString name = FText->Decode(i + 1, end);
            if (name.startsWith(u'#')) {
                bool ok = false;
                const char32_t c = name.startsWith(QLatin1String("#x"))
                                       ? name.mid(2).toUInt(&ok, 16)
                                       : name.mid(1).toUInt(&ok, 10);
                // Appended as it is, so that "&#10;" in an attribute stays a line feed, while a
                // line feed written literally becomes a space.
                out += QString::fromUcs4(&c, 1);
            } else if (name == QLatin1String("amp")) {
                out += u'&';
            } else if (name == QLatin1String("lt")) {
                out += u'<';
            } else if (name == QLatin1String("gt")) {
                out += u'>';
            } else if (name == QLatin1String("apos")) {
                out += u'\'';
            } else if (name == QLatin1String("quot")) {
                out += u'"';
            }
            i = end;
        } else if (u == u'\r') {
            // CR LF counts as one line end and gives one character, a space in an attribute.
            if (i + 1 < to && FText->Unit(i + 1) == u'\n')
                ++i;
            out += attribute ? u' ' : u'\n';
        } else {
            out += u' ';
        }
        run = i + 1;
    }
    out += FText->Decode(run, to);
    return out;
}

// Lets long lists be searched without a string per entry: in UTF-8 the units are the bytes, so a
// span with nothing to translate is compared directly. Other encodings and spans go through
// DecodeValue.
bool TXMLTree::DecodesTo(quint32 from, quint32 to, bool attribute, QByteArrayView utf8) const
{
    if (FText->IsUtf8()) {
        // A reference or a CR LF decodes to fewer units than it is written in, nothing to more.
        if (qsizetype(to - from) < utf8.size())
            return false;
        bool plain = true;
        for (quint32 i = from; i < to && plain; ++i) {
            const char16_t u = FText->Unit(i);
            plain = u != u'&' && u != u'\r' && !(attribute && (u == u'\n' || u == u'\t'));
        }
        if (plain)
            return QByteArrayView(FText->Raw().constData() + FText->ByteOffset(from),
                                  qsizetype(to - from)) == utf8;
    }
    return DecodeValue(from, to, attribute).toUtf8() == utf8;
}

// The span may hold several sections back to back; their contents are joined. "&" stays as
// written, since CDATA has no references.
QString TXMLTree::DecodeSections(quint32 from, quint32 to) const
{
    QString out;
    quint32 pos = from;
    // A section takes at least 12 units, 9 to open and 3 to close. For <![CDATA[a]]><![CDATA[b]]>
    // pos goes from 0 to 13 to 26, the end, and the result is "ab".
    while (pos + 12 <= to) {
        pos += 9; // "<![CDATA["
        quint32 end = pos;
        while (end + 3 <= to && !(FText->Unit(end) == u']' && FText->Unit(end + 1) == u']' &&
                                  FText->Unit(end + 2) == u'>'))
            ++end;
        out += FText->Decode(pos, end);
        pos = end + 3;
    }
    return withLineFeeds(out);
}

QString TXMLTree::OriginalContent(TIndex node) const
{
    if (IsNew(node))
        return {};
    // The parser's value comes before the span, whose decoding would give other characters here.
    if (const auto parsed = FParsedContents.find(node); parsed != FParsedContents.end())
        return QString::fromUtf8(parsed->second);
    const TNode &record = FNodes[node];
    switch (Kind(node)) {
    case TKind::Text:
        return DecodeValue(record.Start, record.End, false);
    case TKind::CData:
        return DecodeSections(record.Start, record.End);
    case TKind::Comment:
        // Without the 4 units of "<!--" and the 3 of "-->".
        return withLineFeeds(FText->Decode(record.Start + 4, record.End - 3));
    case TKind::PI: {
        // The whitespace between target and content belongs to neither.
        quint32 pos = ScanName(record.Start + 2);
        while (pos < record.End - 2 && isSpace(FText->Unit(pos)))
            ++pos;
        return withLineFeeds(FText->Decode(pos, record.End - 2));
    }
    default:
        return {};
    }
}

QString TXMLTree::Content(TIndex node) const
{
    if (const auto edited = FContents.find(node); edited != FContents.end())
        return edited->second;
    return OriginalContent(node);
}

// Covers the original without replacing it: OriginalContent still gives what was loaded.
void TXMLTree::SetContent(TIndex node, const QString &value)
{
    FContents[node] = value;
}

// The count takes the 24 bits above the kind and flags, so it must stay below 2^24. For an element
// (kind 1) with 3 attributes and no flags Bits becomes 3 * 256 + 1 = 769.
void TXMLTree::SetAttributes(TIndex element, quint32 first, quint32 count)
{
    FNodes[element].FirstAttribute = first;
    FNodes[element].Bits = (FNodes[element].Bits & ((1u << CountShift) - 1)) | count << CountShift;
}

std::vector<TXMLTree::TAttributeRef> TXMLTree::Attributes(TIndex element) const
{
    std::vector<TAttributeRef> refs;
    const quint32 first = FNodes[element].FirstAttribute;
    for (quint32 i = 0; i < AttributeCount(element); ++i)
        refs.push_back(first + i);
    if (const auto *added = AddedAttributes(element))
        refs.insert(refs.end(), added->begin(), added->end());
    return refs;
}

// Loaded attributes come before added ones, and a prefixed name can win: for p:id="1" id="2", "id"
// finds the first.
TXMLTree::TAttributeRef TXMLTree::FindAttribute(TIndex element, QLatin1StringView wanted) const
{
    const quint32 first = FNodes[element].FirstAttribute;
    for (quint32 ref = first; ref < first + AttributeCount(element); ++ref)
        if (AttributeNameMatches(ref, wanted))
            return ref;
    if (const auto *added = AddedAttributes(element))
        for (const TAttributeRef ref : *added)
            if (AttributeNameMatches(ref, wanted))
                return ref;
    return None;
}

// Null when nothing was added. Adding an attribute to the same element can move the list's
// contents, so do not loop over it while adding.
const std::vector<TXMLTree::TAttributeRef> *TXMLTree::AddedAttributes(TIndex element) const
{
    const auto found = FAddedOf.find(element);
    return found == FAddedOf.end() ? nullptr : &found->second;
}

QString TXMLTree::AttributeName(TAttributeRef ref) const
{
    if (IsAdded(ref))
        return QString::fromUtf8(FAdded[ref - FAttributes.size()].Name);
    const quint32 start = FAttributes[ref].NameStart;
    return FText->Decode(start, ScanName(start));
}

bool TXMLTree::AttributeNameMatches(TAttributeRef ref, QLatin1StringView wanted) const
{
    if (IsAdded(ref)) {
        const QString name = AttributeName(ref);
        return name == wanted || name.mid(name.lastIndexOf(u':') + 1) == wanted;
    }
    const quint32 start = FAttributes[ref].NameStart;
    return SpanMatches(start, ScanName(start), wanted);
}

// Empty for an added attribute, which has no original.
QString TXMLTree::OriginalAttributeValue(TAttributeRef ref) const
{
    if (IsAdded(ref))
        return {};
    if (const auto parsed = FParsedValues.find(ref); parsed != FParsedValues.end())
        return QString::fromUtf8(parsed->second);
    return DecodeValue(ValueStart(ref), FAttributes[ref].ValueEnd, true);
}

QString TXMLTree::AttributeValue(TAttributeRef ref) const
{
    if (IsAdded(ref))
        return FAdded[ref - FAttributes.size()].Value;
    if (const auto edited = FValues.find(ref); edited != FValues.end())
        return edited->second;
    return OriginalAttributeValue(ref);
}

// value and utf8 must hold the same text: edited and added values are compared with the first,
// loaded ones with the second.
bool TXMLTree::AttributeValueIs(TAttributeRef ref, const QString &value, QByteArrayView utf8) const
{
    if (IsAdded(ref))
        return FAdded[ref - FAttributes.size()].Value == value;
    // Asked of every entry of a long list: the maps are looked into only where they can hold ref.
    if (HasValueEdit(ref))
        return FValues.at(ref) == value;
    if (!FParsedValues.empty())
        if (const auto parsed = FParsedValues.find(ref); parsed != FParsedValues.end())
            return parsed->second == utf8;
    return DecodesTo(ValueStart(ref), FAttributes[ref].ValueEnd, true, utf8);
}

char16_t TXMLTree::Quote(TAttributeRef ref) const
{
    // The opening quote stands right before the value. An added attribute has none in the text and
    // counts as double-quoted.
    return IsAdded(ref) ? u'"' : FText->Unit(ValueStart(ref) - 1);
}

quint32 TXMLTree::ValueStart(TAttributeRef ref) const
{
    quint32 pos = ScanName(FAttributes[ref].NameStart);
    while (FText->Unit(pos) != u'"' && FText->Unit(pos) != u'\'')
        ++pos; // the whitespace and "=" between
    return pos + 1;
}

// Walks back to the unit after the element's name or the previous closing quote; for x in <a
// x="1"> that is 2, although the name starts at 4.
quint32 TXMLTree::SpaceStart(TAttributeRef ref) const
{
    quint32 pos = FAttributes[ref].NameStart;
    while (isSpace(FText->Unit(pos - 1)))
        --pos;
    return pos;
}

void TXMLTree::SetAttributeValue(TAttributeRef ref, const QString &value)
{
    if (IsAdded(ref))
        FAdded[ref - FAttributes.size()].Value = value;
    else {
        FValues[ref] = value;
        // Sized at the first edit, so a document that is just read pays nothing. HasValueEdit
        // takes a reference beyond the size as unedited.
        if (FValueEdited.empty())
            FValueEdited.resize(FAttributes.size());
        FValueEdited[ref] = true;
    }
}

// With 10 loaded attributes the first added one gets reference 10 and stands at FAdded[0]. Its
// value is empty until SetAttributeValue.
TXMLTree::TAttributeRef TXMLTree::AddAttribute(TIndex element, const QByteArray &name)
{
    const auto ref = TAttributeRef(FAttributes.size() + FAdded.size());
    FAdded.push_back({element, name, QString()});
    FAddedOf[element].push_back(ref);
    return ref;
}

// With None as parent the node stays outside every list until Append or InsertBefore. End is left
// at 0 for the caller to fill.
TXMLTree::TIndex TXMLTree::AddRecord(TIndex parent, TKind kind, quint32 start)
{
    const auto node = TIndex(FNodes.size());
    TNode record;
    record.Start = start;
    record.Bits = quint32(kind);
    FNodes.push_back(record);
    if (parent != None)
        Append(parent, node);
    return node;
}

TXMLTree::TIndex TXMLTree::NewElement(const QByteArray &name)
{
    const TIndex node = AddRecord(None, TKind::Element, 0);
    // Marks that Start 0 is no place in the text, so that name and content are taken from the
    // maps.
    FNodes[node].Bits |= NewBit;
    FNewNames[node] = name;
    return node;
}

TXMLTree::TIndex TXMLTree::NewText(const QString &content)
{
    const TIndex node = AddRecord(None, TKind::Text, 0);
    FNodes[node].Bits |= NewBit;
    FContents[node] = content;
    return node;
}

// The node must not be in a list already, as its old neighbours are not relinked. With children 5
// and 6, appending 7 finds 6 through Prev of 5, links 6 to 7 and sets Prev of 5 to 7.
void TXMLTree::Append(TIndex parent, TIndex node)
{
    TNode &record = FNodes[node];
    record.Next = None;
    const TIndex first = FNodes[parent].FirstChild;
    if (first == None) {
        FNodes[parent].FirstChild = node;
        // An only child is also the last, so its Prev is itself.
        record.Prev = node;
        return;
    }
    const TIndex last = FNodes[first].Prev;
    FNodes[last].Next = node;
    record.Prev = last;
    FNodes[first].Prev = node;
}

// before must be a child of parent, not None; a removed child will do, since the links include
// those.
void TXMLTree::InsertBefore(TIndex parent, TIndex before, TIndex node)
{
    TNode &record = FNodes[node];
    record.Next = before;
    // If before was first, this is the last child, just what the new first child's Prev must hold.
    record.Prev = FNodes[before].Prev;
    if (FNodes[parent].FirstChild == before)
        FNodes[parent].FirstChild = node;
    else
        FNodes[record.Prev].Next = node;
    FNodes[before].Prev = node;
}

// Leaves links and descendants alone, so clearing the mark brings the whole subtree back in place.
// Descendants are not marked themselves: IsRemoved on one of them does not tell that an ancestor
// is removed.
void TXMLTree::SetRemoved(TIndex node, bool removed)
{
    if (removed)
        FNodes[node].Bits |= RemovedBit;
    else
        FNodes[node].Bits &= ~RemovedBit;
}
