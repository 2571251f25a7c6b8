// The document's records against libxml2's own tree of the same bytes: every node, name,
// attribute and content the records read must be what libxml2's tree holds.

#include "TestFiles.h"
#include "opcclient/XMLParse.h"
#include "opcclient/XMLTree.h"

#include <QDir>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

using TIndex = TXMLTree::TIndex;
using TKind = TXMLTree::TKind;

// libxml2 holds its strings as UTF-8 whatever encoding the source had, so the same decoding serves
// the UTF-16 cases too.
QString fromXml(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

// libxml2 keeps the prefix apart from the local name, while the records give the name as written,
// so the two are joined: "x" and "server" make "x:server". A default namespace has a null prefix
// and leaves the name bare.
QString qualified(const xmlNs *ns, const xmlChar *name)
{
    return ns && ns->prefix ? fromXml(ns->prefix) + u':' + fromXml(name) : fromXml(name);
}

QString content(xmlNodePtr node)
{
    // The returned string is a copy the caller owns, so it is decoded before it is freed.
    xmlChar *text = xmlNodeGetContent(node);
    const QString result = fromXml(text);
    xmlFree(text);
    return result;
}

// A type not listed, such as an entity reference, becomes Document, so it shows up as a difference
// of kind unless the record is of that kind too.
TKind kindOf(xmlElementType type)
{
    switch (type) {
    case XML_ELEMENT_NODE:
        return TKind::Element;
    case XML_TEXT_NODE:
        return TKind::Text;
    case XML_CDATA_SECTION_NODE:
        return TKind::CData;
    case XML_COMMENT_NODE:
        return TKind::Comment;
    case XML_PI_NODE:
        return TKind::PI;
    case XML_DTD_NODE:
        return TKind::DocumentType;
    default:
        return TKind::Document;
    }
}

// Node by node, in order; the first difference is reported with its path.
void expectSameChildren(const TXMLTree &tree, TIndex parent, xmlNodePtr first, const QString &path)
{
    TIndex node = tree.FirstChild(parent);
    xmlNodePtr reference = first;
    // Runs until both sides are used up, so a surplus node on either side enters the body and
    // fails the assertion there instead of being missed.
    for (int i = 0; node != TXMLTree::None || reference; ++i) {
        const QString here = path + u'/' + QString::number(i);
        ASSERT_TRUE(node != TXMLTree::None && reference) << here.toStdString();
        ASSERT_EQ(int(tree.Kind(node)), int(kindOf(reference->type))) << here.toStdString();
        switch (tree.Kind(node)) {
        case TKind::Element: {
            EXPECT_EQ(tree.Name(node), qualified(reference->ns, reference->name));
            const std::vector<TXMLTree::TAttributeRef> attributes = tree.Attributes(node);
            size_t index = 0;
            // libxml2 keeps xmlns declarations in a list apart from the properties, so the records
            // must leave them out of Attributes for the counts to agree. Order matters as well,
            // since attributes are paired by position.
            for (xmlAttrPtr attribute = reference->properties; attribute;
                 attribute = attribute->next, ++index) {
                // Stops before reading past the records' attributes when libxml2 has more; the
                // check after the loop catches the opposite case.
                ASSERT_LT(index, attributes.size()) << here.toStdString();
                EXPECT_EQ(tree.AttributeName(attributes[index]),
                          qualified(attribute->ns, attribute->name));
                EXPECT_EQ(tree.AttributeValue(attributes[index]),
                          content(reinterpret_cast<xmlNodePtr>(attribute)))
                    << here.toStdString();
            }
            EXPECT_EQ(index, attributes.size()) << here.toStdString();
            // A fatal assertion in the nested call returns from that call alone, so the siblings
            // after this element are still compared.
            expectSameChildren(tree, node, reference->children, here);
            break;
        }
        // An instruction has a target, compared as its name, and data, compared as content with
        // the other character nodes below.
        case TKind::PI:
            EXPECT_EQ(tree.Name(node), fromXml(reference->name)) << here.toStdString();
            [[fallthrough]];
        case TKind::Text:
        case TKind::CData:
        case TKind::Comment:
            EXPECT_EQ(tree.Content(node), content(reference)) << here.toStdString();
            break;
        // A document type is compared by kind and position alone; its declarations are not looked
        // into.
        default:
            break;
        }
        node = tree.NextSibling(node);
        reference = reference->next;
    }
}

// Compares the records and libxml2's tree of source where the load would accept it; returns
// whether it did.
bool compareWithLibxml(const QByteArray &source)
{
    // Source that is malformed, has a recorded error or declares entities is skipped, not failed.
    // The caller decides what false means: the corpus test merely does not count the file, the
    // values test fails.
    TParsedSource parsed = ParseSource(source, {});
    if (!parsed.WellFormed || parsed.FirstError.Set || parsed.EntityDeclarationLine > 0)
        return false;
    std::unique_ptr<TXMLTree> tree;
    try {
        tree = parsed.Builder->Finish();
    } catch (const std::exception &) {
        return false; // an encoding that cannot be edited in place
    }
    // Unlike an exception, an empty result is a test failure. EXPECT does not leave the function,
    // hence the separate return before the tree is used.
    EXPECT_TRUE(tree) << "the records could not follow the parse";
    if (!tree)
        return false;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    // The length is passed because UTF-16 source contains zero bytes. No option merges CDATA into
    // text or drops blank text, so both stay separate nodes that the records must match one for
    // one.
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, source.constData(), int(source.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_TRUE(doc);
    // Record 0 is the document itself, so both walks begin with the top-level nodes, including
    // comments and instructions around the root element.
    if (doc)
        expectSameChildren(*tree, 0, doc->children, QString());
    // Freeing the context does not free the document, so each is released separately; a null
    // document is accepted. A failed assertion in expectSameChildren leaves only that function, so
    // these lines still run.
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    // True means that a comparison took place, even if it found differences; those are already
    // reported as test failures.
    return true;
}

TEST(OpcclientTreeDifferentialTest, EveryCorpusFileReadsAsLibxmlReadsIt)
{
    int compared = 0;
    for (const QString &folder :
         {QStringLiteral(MAPTAGS_TEST_DATA_DIR),
          QStringLiteral(MAPTAGS_TEST_DATA_DIR "/../../../fuzz/regressions/opcclient_fuzzer")}) {
        // A folder that does not exist simply lists no files, which is why the number compared is
        // checked at the end.
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files)) {
            SCOPED_TRACE(name.toStdString());
            if (compareWithLibxml(ReadBytes(dir.filePath(name))))
                ++compared;
        }
    }
    EXPECT_GT(compared, 20); // the corpus is found and mostly loads
}

// Where the characters of a value are not those written: references, line ends, whitespace in
// attributes, attributes the DTD declares of another type, sections joined, text the parser
// hands over in pieces.
TEST(OpcclientTreeDifferentialTest, ValuesAreTheCharactersLibxmlReads)
{
    // 1800 characters of source that read as 800: each nine-character "x&amp;y\r\n" becomes the
    // four characters "x&y\n".
    const QString long_text = QStringLiteral("x&amp;y\r\n").repeated(200);
    // In the first case a written line end or tab in an attribute reads as a space, while &#13;,
    // &#10; and &#9; keep their characters. In the second, host is declared NMTOKENS, so its value
    // shrinks to "a b", and id to "x"; the undeclared attribute other keeps its outer spaces.
    const QString cases[] = {
        QStringLiteral("<opcclient a=\"1&#13;2&#10;3&#9;4\r\n5\t6\n7\r8\" b='&amp;&#38;&lt;&gt;"
                       "&quot;&apos;&#x41;&#66;'/>"),
        QStringLiteral("<!DOCTYPE opcclient [<!ATTLIST server host NMTOKENS #IMPLIED "
                       "site CDATA \"d\" id ID #IMPLIED>]>\r\n<opcclient><server host=\"  a \r\n "
                       " b  \" id=\" x \" other=\"  c  \"/></opcclient>"),
        QStringLiteral("<opcclient>a\r\nb\rc&#13;<![CDATA[d\r\ne]]><![CDATA[]]><![CDATA[f]]>"
                       "\r\n<!-- g\r\nh --><?pi  i\r\nj?><?empty?></opcclient>"),
        QStringLiteral("<opcclient>") + long_text + QStringLiteral("<![CDATA[") +
            QStringLiteral("z\r\n").repeated(300) + QStringLiteral("]]></opcclient>"),
        QStringLiteral("<?xml version=\"1.0\"?>\n<!-- c -->\n<?p q?>\n<x:opcclient "
                       "xmlns:x=\"urn:x\" xmlns=\"urn:d\" x:a=\"1\" b = '2' >\n\t<x:server "
                       "xmlns:y=\"urn:y\" y:host=\"h\"/>\n</x:opcclient >\n<!-- e -->\n"),
        QStringLiteral("<opcclient><server host=\"Сервер\" катид=\"日本\">Ж&#x1F600;</server>"
                       "</opcclient>"),
    };
    // Each text is compared as UTF-8, as little-endian UTF-16 with a byte-order mark, and as
    // big-endian UTF-16 without one.
    for (const QString &text : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        EXPECT_TRUE(compareWithLibxml(text.toUtf8()));
        EXPECT_TRUE(compareWithLibxml(encodeAs("UTF-16LE", text, true)));
        // Without a mark the parser recognizes UTF-16 by the bytes of the opening "<?", so a text
        // lacking a declaration gets one. A second declaration would make the text malformed, so
        // an existing one is kept.
        const QString declared =
            text.startsWith(QLatin1String("<?xml"))
                ? text
                : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + text;
        EXPECT_TRUE(compareWithLibxml(encodeAs("UTF-16BE", declared)));
    }
}

} // namespace
