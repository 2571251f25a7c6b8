#include "XMLOpc_da_server_listType.h"

#include "XMLErrors.h"
#include "XMLServerType.h"

#include <atomic>

namespace {

// Counts the changes of server lists made through any binding: the items of a list change only
// through these bindings, so a list whose collected items carry the current count is up to date.
std::atomic<quint64> ListChanges{1};

quint64 NoteListChange()
{
    return ++ListChanges;
}

const char *const ItemName = "server";

using TIndex = TXMLTree::TIndex;

bool isItem(const TXMLTree &tree, TIndex node)
{
    return tree.Kind(node) == TXMLTree::TKind::Element &&
           tree.NameIs(node, QLatin1StringView(ItemName));
}

EXMLIndexError indexError(int index, int count)
{
    return EXMLIndexError(QStringLiteral("List index out of bounds (%1); the list has %2 entries")
                              .arg(index)
                              .arg(count));
}

} // namespace

const TXMLItemList<TIndex> &TXMLOpc_da_server_listType::Items() const
{
    const quint64 current = ListChanges;
    if (FItemsVersion != current) {
        FItems.Clear();
        const TXMLTree &tree = Tree();
        for (TIndex child = tree.FirstChild(Node()); child != TXMLTree::None;
             child = tree.NextSibling(child))
            if (isItem(tree, child))
                FItems.Append(child);
        FItemsVersion = current;
    }
    return FItems;
}

void TXMLOpc_da_server_listType::Unlink(int Index)
{
    Tree().SetRemoved(Items().At(size_t(Index)), true);
    // This list's items stay known without another walk.
    FItems.Erase(size_t(Index));
    FItemsVersion = NoteListChange();
}

TIndex TXMLOpc_da_server_listType::ItemAt(int Index) const
{
    const TXMLItemList<TIndex> &items = Items();
    if (Index < 0 || Index >= int(items.Size()))
        throw indexError(Index, int(items.Size()));
    return items.At(size_t(Index));
}

TIndex TXMLOpc_da_server_listType::NewServerElement() const
{
    return Tree().NewElement(QByteArray(ItemName));
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Bind(TIndex server) const
{
    return std::make_shared<TXMLServerType>(Document(), server);
}

int TXMLOpc_da_server_listType::Count()
{
    return int(Items().Size());
}

std::shared_ptr<IXMLNode> TXMLOpc_da_server_listType::GetItem(int Index)
{
    return GetServer(Index);
}

void TXMLOpc_da_server_listType::Clear()
{
    // From the last, so that no item is shifted along the collected list.
    for (int index = Count() - 1; index >= 0; --index)
        Delete(index);
}

namespace {

// A deleted server: it stays in its list, marked removed, so that it is put back where it stood.
class TRemovedServer : public IXMLRemovedItem {
public:
    std::shared_ptr<TXMLDocument> Document;
    TIndex Node = TXMLTree::None;
    TIndex Parent = TXMLTree::None;
};

} // namespace

std::shared_ptr<IXMLRemovedItem> TXMLOpc_da_server_listType::DeleteRestorable(int Index)
{
    auto removed = std::make_shared<TRemovedServer>();
    removed->Document = Document();
    removed->Node = ItemAt(Index);
    removed->Parent = Node();
    Unlink(Index);
    return removed;
}

void TXMLOpc_da_server_listType::Restore(const std::shared_ptr<IXMLRemovedItem> &Removed)
{
    const auto *removed = dynamic_cast<const TRemovedServer *>(Removed.get());
    if (!removed || removed->Document != Document() || removed->Parent != Node())
        throw EXMLNodeError(QStringLiteral("The server cannot be put back into this list"));
    // Restores come in the reverse order of the deletes, so the neighbours it had when it was
    // deleted are its neighbours in the list again.
    Tree().SetRemoved(removed->Node, false);
    FItemsVersion = 0;
    NoteListChange();
}

void TXMLOpc_da_server_listType::Delete(int Index)
{
    ItemAt(Index); // throws for an index outside the list
    Unlink(Index);
}

int TXMLOpc_da_server_listType::Remove(const std::shared_ptr<IXMLNode> &Node)
{
    const auto *bound = dynamic_cast<const TXMLNode *>(Node.get());
    if (!bound || bound->Document() != Document())
        return -1;
    const std::ptrdiff_t found = Items().IndexOf(bound->Node());
    if (found < 0)
        return -1;
    const int index = int(found);
    Unlink(index);
    return index;
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::GetServer(int Index)
{
    return Bind(ItemAt(Index));
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Add()
{
    NoteListChange();
    const TIndex server = NewServerElement();
    Tree().Append(Node(), server);
    return Bind(server);
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Insert(int Index)
{
    const TXMLTree &tree = Tree();
    int childCount = 0;
    TIndex before = TXMLTree::None;
    for (TIndex child = tree.FirstChild(Node()); child != TXMLTree::None;
         child = tree.NextSibling(child), ++childCount)
        if (childCount == Index)
            before = child;
    if (Index < 0 || Index > childCount)
        throw indexError(Index, childCount);
    const TIndex server = NewServerElement();
    NoteListChange();
    if (before != TXMLTree::None)
        Tree().InsertBefore(Node(), before, server);
    else
        Tree().Append(Node(), server);
    return Bind(server);
}

std::vector<int> TXMLOpc_da_server_listType::IndexesOfHost(const QString &Host)
{
    return IndexesOfHosts({Host}).front();
}

std::vector<std::vector<int>> TXMLOpc_da_server_listType::IndexesOfHosts(const QStringList &Hosts)
{
    std::vector<std::vector<int>> found(size_t(Hosts.size()));
    struct TWanted {
        const QString &Host;
        QByteArray Utf8;
        std::vector<int> &Found;
    };
    std::vector<TWanted> wanted;
    for (qsizetype k = 0; k < Hosts.size(); ++k)
        // No value read from XML holds half a surrogate pair.
        if (Hosts[k].isValidUtf16())
            wanted.push_back({Hosts[k], Hosts[k].toUtf8(), found[size_t(k)]});
    if (wanted.empty())
        return found;
    // Each entry's host is found once for all the hosts looked for: the walk over the entries,
    // not the comparison, costs.
    const TXMLTree &tree = Tree();
    const TXMLItemList<TIndex> &items = Items();
    for (size_t i = 0; i < items.Size(); ++i) {
        const TXMLTree::TAttributeRef host =
            tree.FindAttribute(items.At(i), QLatin1StringView("host"));
        for (const TWanted &one : wanted)
            if (host == TXMLTree::None ? one.Host.isEmpty()
                                       : tree.AttributeValueIs(host, one.Host, one.Utf8))
                one.Found.push_back(int(i));
    }
    return found;
}
