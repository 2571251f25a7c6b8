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

// The children of a node as compared, one at a time (a server list's hundreds of thousands are
// never held at once): adjacent text and CDATA joined as one run of characters, empty runs
// dropped. Beside elements, whitespace is layout, which removals and insertions change (a removed
// element's line goes, two text nodes join): there a run compares with its whitespace collapsed,
// and a run of whitespace alone counts as none.
struct TComparedChild {
    TIndex Node = TXMLTree::None;
    QString Text;
};
class TComparedChildren {
public:
    TComparedChildren(const TXMLTree &tree, TIndex parent)
        : FTree(tree), FNext(tree.FirstChild(parent))
    {
        for (TIndex node = FNext; node != TXMLTree::None && !FElements;
             node = tree.NextSibling(node))
            FElements = tree.Kind(node) == TKind::Element;
    }

    // The next child; false after the last.
    bool Next(TComparedChild &child)
    {
        while (FNext != TXMLTree::None) {
            child.Node = FNext;
            child.Text.clear();
            if (!isCharacters(FTree, FNext)) {
                FNext = FTree.NextSibling(FNext);
                return true;
            }
            while (FNext != TXMLTree::None && isCharacters(FTree, FNext)) {
                child.Text += FTree.Content(FNext);
                FNext = FTree.NextSibling(FNext);
            }
            if (FElements)
                child.Text = collapsedWhitespace(child.Text);
            if (!child.Text.isEmpty())
                return true;
        }
        return false;
    }

private:
    const TXMLTree &FTree;
    TIndex FNext;
    bool FElements = false;
};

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
    TComparedChildren p(a, x), q(b, y);
    TComparedChild one, other;
    for (;;) {
        const bool more = p.Next(one);
        if (more != q.Next(other))
            return false;
        if (!more)
            return true;
        if (!sameNode(a, one, b, other))
            return false;
    }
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
