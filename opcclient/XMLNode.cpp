/*
 * Gives bindings checked access to the attributes and child elements of one tree node. Reads and
 * writes both go through AttributeNode or ChildElement, which return an index into the shared tree
 * and append what is missing. Integers travel as text on top of ReadText and WriteText. Written
 * text passes CheckXmlChars before the tree is touched.
 */
#include "XMLNode.h"

#include "XMLErrors.h"

#include <cstring>

namespace {

bool isXmlChar(char32_t c)
{
    // Surrogates, U+D800 to U+DFFF, fall in the gap between the second and third ranges.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

void CheckXmlChars(const QString &value, const QString &where)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
        // A valid pair is judged as one code point: D83D DE00 becomes U+1F600 and passes. A lone
        // half stays as it is and is refused below.
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value[i].unicode(), value[i + 1].unicode());
            ++i;
        }
        if (!isXmlChar(c))
            throw EXMLNodeError(
                QStringLiteral("The value for %1 holds the character U+%2, which XML cannot hold")
                    .arg(where)
                    .arg(quint32(c), 4, 16, QLatin1Char('0')));
    }
}

TXMLNode::TXMLNode(std::shared_ptr<TXMLDocument> document, TXMLTree::TIndex node)
    : FDocument(std::move(document)), FNode(node)
{}

QString TXMLNode::QualifiedName() const
{
    return Tree().Name(FNode);
}

TXMLTree::TAttributeRef TXMLNode::AttributeNode(const char *name) const
{
    const TXMLTree::TAttributeRef found = Tree().FindAttribute(FNode, QLatin1StringView(name));
    return found != TXMLTree::None ? found : Tree().AddAttribute(FNode, QByteArray(name));
}

TXMLTree::TIndex TXMLNode::ChildElement(const char *name) const
{
    TXMLTree &tree = Tree();
    const QLatin1StringView wanted(name);
    for (TXMLTree::TIndex child = tree.FirstChild(FNode); child != TXMLTree::None;
         child = tree.NextSibling(child))
        if (tree.Kind(child) == TXMLTree::TKind::Element && tree.NameMatches(child, wanted))
            return child;
    // The new element goes after all existing children, so their order is kept.
    const TXMLTree::TIndex element = tree.NewElement(QByteArray(name));
    tree.Append(FNode, element);
    return element;
}

QString TXMLNode::ReadText(const char *attribute) const
{
    return Tree().AttributeValue(AttributeNode(attribute));
}
// A missing attribute is added empty by the lookup and then fails like an empty one, so the tree
// has changed even though this throws.
int TXMLNode::ReadInteger(const char *attribute) const
{
    const QString text = ReadText(attribute);
    const QString where = QStringLiteral("attribute \"%1\" of element \"%2\"")
                              .arg(QString::fromUtf8(attribute), QualifiedName());
    if (text.isEmpty())
        throw EXMLConversionError(
            QStringLiteral("The %1 has no value; an integer was expected").arg(where));
    // Decimal only, with an optional sign: no spaces, no hexadecimal, no locale separators.
    bool digitsOnly = true;
    // "-5" and "+5" pass; " 5", "0x1F" and "1,000" do not.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isDigit() && text[i].unicode() < 0x80) &&
            !(i == 0 && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))))
            digitsOnly = false;
    bool ok = false;
    // toInt still refuses what the loop lets through: a lone "-", or a number beyond int such as
    // "99999999999".
    const int value = digitsOnly ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw EXMLConversionError(
            QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, where));
    return value;
}

void TXMLNode::WriteText(const char *attribute, const QString &value) const
{
    // Checked before the lookup, so a refused value leaves no new empty attribute behind.
    CheckXmlChars(value, QStringLiteral("attribute \"%1\"").arg(QString::fromUtf8(attribute)));
    // The found attribute keeps its position; the value is taken as it is, never parsed for
    // references.
    Tree().SetAttributeValue(AttributeNode(attribute), value);
}

void TXMLNode::WriteInteger(const char *attribute, int value) const
{
    WriteText(attribute, QString::number(value));
}

TXMLTree::TIndex TXMLNode::SingleTextNode(const char *element) const
{
    TXMLTree &tree = Tree();
    const TXMLTree::TIndex holder = ChildElement(element);
    const TXMLTree::TIndex only = tree.FirstChild(holder);
    if (only == TXMLTree::None) {
        const TXMLTree::TIndex text = tree.NewText(QString());
        tree.Append(holder, text);
        return text;
    }
    const TXMLTree::TKind kind = tree.Kind(only);
    // A comment beside the text, or a lone child element, ends here: callers replace or read the
    // whole content through one node.
    if (tree.NextSibling(only) != TXMLTree::None ||
        (kind != TXMLTree::TKind::Text && kind != TXMLTree::TKind::CData))
        throw EXMLNodeError(QStringLiteral("Element \"%1\" does not hold a single text node")
                                .arg(tree.Name(holder)));
    return only;
}
