#include "XMLTreeComparison.h"

#include "XMLParse.h"

#include <vector>

namespace {

using TIndex = TXMLTree::TIndex;
using TKind = TXMLTree::TKind;

// XML whitespace runs as one space, none at either end.
QString collapsedWhitespace(const QString &content)
{
    QString collapsed;
    bool space = false;
    for (const QChar c : content) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            space = !collapsed.isEmpty();
            continue;
        }
        if (space)
            collapsed += u' ';
        space = false;
        collapsed += c;
    }
    return collapsed;
}

bool isCharacters(const TXMLTree &tree, TIndex node)
{
    return tree.Kind(node) == TKind::Text || tree.Kind(node) == TKind::CData;
}

// The children of a node as compared: adjacent text and CDATA joined as one run of characters,
// empty runs dropped. Beside elements, whitespace is layout, which removals and insertions
// change (a removed element's line goes, two text nodes join): there a run compares with its
// whitespace collapsed, and a run of whitespace alone counts as none.
struct TComparedChild {
    TIndex Node;
    QString Text;
};
std::vector<TComparedChild> comparedChildren(const TXMLTree &tree, TIndex parent)
{
    bool elements = false;
    for (TIndex node = tree.FirstChild(parent); node != TXMLTree::None;
         node = tree.NextSibling(node))
        elements = elements || tree.Kind(node) == TKind::Element;
    std::vector<TComparedChild> children;
    for (TIndex node = tree.FirstChild(parent); node != TXMLTree::None;
         node = tree.NextSibling(node)) {
        if (!isCharacters(tree, node)) {
            children.push_back({node, {}});
            continue;
        }
        const QString content = tree.Content(node);
        if (!children.empty() && isCharacters(tree, children.back().Node))
            children.back().Text += content;
        else
            children.push_back({node, content});
    }
    std::vector<TComparedChild> compared;
    for (TComparedChild &child : children) {
        const bool text = isCharacters(tree, child.Node);
        if (text && elements)
            child.Text = collapsedWhitespace(child.Text);
        if (text && child.Text.isEmpty())
            continue;
        compared.push_back(std::move(child));
    }
    return compared;
}

bool sameChildren(const TXMLTree &a, TIndex x, const TXMLTree &b, TIndex y);

bool sameNode(const TXMLTree &a, const TComparedChild &x, const TXMLTree &b,
              const TComparedChild &y)
{
    if (isCharacters(a, x.Node) && isCharacters(b, y.Node))
        return x.Text == y.Text;
    const TKind kind = a.Kind(x.Node);
    if (kind != b.Kind(y.Node))
        return false;
    switch (kind) {
    case TKind::Comment:
        return a.Content(x.Node) == b.Content(y.Node);
    case TKind::PI:
        return a.Name(x.Node) == b.Name(y.Node) && a.Content(x.Node) == b.Content(y.Node);
    case TKind::Element: {
        if (a.Name(x.Node) != b.Name(y.Node))
            return false;
        const std::vector<TXMLTree::TAttributeRef> p = a.Attributes(x.Node),
                                                   q = b.Attributes(y.Node);
        if (p.size() != q.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (a.AttributeName(p[i]) != b.AttributeName(q[i]) ||
                a.AttributeValue(p[i]) != b.AttributeValue(q[i]))
                return false;
        return sameChildren(a, x.Node, b, y.Node);
    }
    default:
        return true;
    }
}

bool sameChildren(const TXMLTree &a, TIndex x, const TXMLTree &b, TIndex y)
{
    const std::vector<TComparedChild> p = comparedChildren(a, x), q = comparedChildren(b, y);
    if (p.size() != q.size())
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (!sameNode(a, p[i], b, q[i]))
            return false;
    return true;
}

} // namespace

bool ParsesAsTree(const QByteArray &bytes, const TXMLTree &tree)
{
    // The options the load parses with: nothing fetched, nothing expanded.
    TParsedSource parsed = ParseSource(bytes, {});
    if (!parsed.WellFormed || !parsed.NamespacesWellFormed)
        return false;
    std::unique_ptr<TXMLTree> reread;
    try {
        reread = parsed.Builder->Finish();
    } catch (const std::exception &) {
        return false;
    }
    return reread && sameChildren(tree, 0, *reread, 0);
}
