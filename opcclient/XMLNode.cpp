#include "XMLNode.h"

#include "XMLErrors.h"

#include <cstring>

namespace {

const xmlChar *xmlText(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

QString qualified(const xmlNs *ns, const xmlChar *name)
{
    QString result = FromXmlChars(name);
    if (ns && ns->prefix)
        result.prepend(FromXmlChars(ns->prefix) + QLatin1Char(':'));
    return result;
}

// Name or name without prefix equals wanted. libxml2 keeps a bound prefix in ns and leaves an
// unbound one in the name itself, so both places are looked at.
bool nameMatches(const xmlNs *ns, const xmlChar *name, const char *wanted)
{
    const QString full = qualified(ns, name);
    const QString local = full.mid(full.lastIndexOf(QLatin1Char(':')) + 1);
    const QString target = QString::fromUtf8(wanted);
    return full == target || local == target;
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString FromXmlChars(const xmlChar *text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char *>(text)) : QString();
}

QByteArray ToXmlChars(const QString &value, const QString &where)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value[i].unicode();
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
    return value.toUtf8();
}

TXMLNode::TXMLNode(std::shared_ptr<TXMLDocument> document, xmlNodePtr node)
    : FDocument(std::move(document)), FNode(node)
{}

QString TXMLNode::QualifiedName() const
{
    return qualified(FNode->ns, FNode->name);
}

xmlAttrPtr TXMLNode::AttributeNode(const char *name) const
{
    for (xmlAttrPtr attribute = FNode->properties; attribute; attribute = attribute->next)
        if (nameMatches(attribute->ns, attribute->name, name))
            return attribute;
    return xmlNewProp(FNode, xmlText(name), xmlText(""));
}

xmlNodePtr TXMLNode::ChildElement(const char *name) const
{
    for (xmlNodePtr child = FNode->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && nameMatches(child->ns, child->name, name))
            return child;
    xmlNodePtr element = xmlNewDocNode(FNode->doc, nullptr, xmlText(name), nullptr);
    return xmlAddChild(FNode, element);
}

QString TXMLNode::ReadText(const char *attribute) const
{
    xmlChar *value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(AttributeNode(attribute)));
    const QString text = FromXmlChars(value);
    xmlFree(value);
    return text;
}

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
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!(text[i].isDigit() && text[i].unicode() < 0x80) &&
            !(i == 0 && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))))
            digitsOnly = false;
    bool ok = false;
    const int value = digitsOnly ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw EXMLConversionError(
            QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, where));
    return value;
}

void TXMLNode::WriteText(const char *attribute, const QString &value) const
{
    const QByteArray utf8 =
        ToXmlChars(value, QStringLiteral("attribute \"%1\"").arg(QString::fromUtf8(attribute)));
    xmlAttrPtr node = AttributeNode(attribute);
    // The value replaces the found attribute's children in place, so the attribute keeps its
    // position; it is one plain text node, never parsed for entity references.
    xmlFreeNodeList(node->children);
    xmlNodePtr text = xmlNewDocText(node->doc, xmlText(utf8.constData()));
    text->parent = reinterpret_cast<xmlNodePtr>(node);
    node->children = node->last = text;
}

void TXMLNode::WriteInteger(const char *attribute, int value) const
{
    WriteText(attribute, QString::number(value));
}

xmlNodePtr TXMLNode::SingleTextNode(const char *element) const
{
    xmlNodePtr holder = ChildElement(element);
    if (!holder->children)
        return xmlAddChild(holder, xmlNewDocText(holder->doc, xmlText("")));
    const xmlNodePtr only = holder->children;
    if (only->next || (only->type != XML_TEXT_NODE && only->type != XML_CDATA_SECTION_NODE))
        throw EXMLNodeError(QStringLiteral("Element \"%1\" does not hold a single text node")
                                .arg(qualified(holder->ns, holder->name)));
    return only;
}
