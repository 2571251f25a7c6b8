#include "XMLTreeComparison.h"

#include "XMLSourceMap.h"

#include <libxml/parser.h>
#include <vector>

namespace {

// XML whitespace runs as one space, none at either end.
QByteArray collapsedWhitespace(const QByteArray &content)
{
    QByteArray collapsed;
    bool space = false;
    for (const char c : content) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = !collapsed.isEmpty();
            continue;
        }
        if (space)
            collapsed += ' ';
        space = false;
        collapsed += c;
    }
    return collapsed;
}

// The children of a node as compared: adjacent text and CDATA joined as one run of characters,
// empty runs dropped. Beside elements, whitespace is layout, which removals and insertions
// change (a removed element's line goes, two text nodes join): there a run compares with its
// whitespace collapsed, and a run of whitespace alone counts as none.
struct TComparedChild {
    xmlNodePtr Node;
    QByteArray Text;
};
std::vector<TComparedChild> comparedChildren(xmlNodePtr first)
{
    bool elements = false;
    for (xmlNodePtr node = first; node; node = node->next)
        elements = elements || node->type == XML_ELEMENT_NODE;
    std::vector<TComparedChild> children;
    for (xmlNodePtr node = first; node; node = node->next) {
        const bool text = node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
        if (!text) {
            children.push_back({node, {}});
            continue;
        }
        const QByteArray content = NodeContent(node);
        const auto last = children.empty() ? XML_ELEMENT_NODE : children.back().Node->type;
        if (last == XML_TEXT_NODE || last == XML_CDATA_SECTION_NODE)
            children.back().Text += content;
        else
            children.push_back({node, content});
    }
    std::vector<TComparedChild> compared;
    for (TComparedChild &child : children) {
        const bool text =
            child.Node->type == XML_TEXT_NODE || child.Node->type == XML_CDATA_SECTION_NODE;
        if (text && elements)
            child.Text = collapsedWhitespace(child.Text);
        if (text && child.Text.isEmpty())
            continue;
        compared.push_back(std::move(child));
    }
    return compared;
}

bool sameChildren(xmlNodePtr a, xmlNodePtr b);

bool sameNode(const TComparedChild &a, const TComparedChild &b)
{
    const auto characters = [](xmlNodePtr node) {
        return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
    };
    if (characters(a.Node) && characters(b.Node))
        return a.Text == b.Text;
    if (a.Node->type != b.Node->type)
        return false;
    switch (a.Node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return a.Text == b.Text;
    case XML_COMMENT_NODE:
        return NodeContent(a.Node) == NodeContent(b.Node);
    case XML_PI_NODE:
        return xmlStrEqual(a.Node->name, b.Node->name) &&
               NodeContent(a.Node) == NodeContent(b.Node);
    case XML_ENTITY_REF_NODE:
        return xmlStrEqual(a.Node->name, b.Node->name);
    case XML_ELEMENT_NODE: {
        if (QualifiedNodeName(a.Node->ns, a.Node->name) !=
            QualifiedNodeName(b.Node->ns, b.Node->name))
            return false;
        xmlAttrPtr x = a.Node->properties, y = b.Node->properties;
        for (; x && y; x = x->next, y = y->next)
            if (QualifiedNodeName(x->ns, x->name) != QualifiedNodeName(y->ns, y->name) ||
                AttributeValue(x) != AttributeValue(y))
                return false;
        return !x && !y && sameChildren(a.Node->children, b.Node->children);
    }
    default:
        return true;
    }
}

bool sameChildren(xmlNodePtr a, xmlNodePtr b)
{
    const std::vector<TComparedChild> x = comparedChildren(a), y = comparedChildren(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (!sameNode(x[i], y[i]))
            return false;
    return true;
}

} // namespace

bool ParsesAsTree(const QByteArray &bytes, xmlDocPtr doc)
{
    // The options the load parses with: nothing fetched, nothing expanded.
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    xmlDocPtr reread =
        xmlCtxtReadMemory(context, bytes.constData(), int(bytes.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool same = reread && context->wellFormed && context->nsWellFormed &&
                      sameChildren(doc->children, reread->children);
    xmlFreeDoc(reread);
    xmlFreeParserCtxt(context);
    return same;
}
