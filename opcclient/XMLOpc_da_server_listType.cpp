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

bool isItem(xmlNodePtr node)
{
    return node->type == XML_ELEMENT_NODE && !(node->ns && node->ns->prefix) &&
           xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(ItemName));
}

EXMLIndexError indexError(int index, int count)
{
    return EXMLIndexError(QStringLiteral("List index out of bounds (%1); the list has %2 entries")
                              .arg(index)
                              .arg(count));
}

} // namespace

const TXMLItemList<xmlNodePtr> &TXMLOpc_da_server_listType::Items() const
{
    const quint64 current = ListChanges;
    if (FItemsVersion != current) {
        FItems.Clear();
        for (xmlNodePtr child = Node()->children; child; child = child->next)
            if (isItem(child))
                FItems.Append(child);
        FItemsVersion = current;
    }
    return FItems;
}

void TXMLOpc_da_server_listType::Unlink(int Index)
{
    Document()->Unlink(Items().At(size_t(Index)));
    // This list's items stay known without another walk.
    FItems.Erase(size_t(Index));
    FItemsVersion = NoteListChange();
}

xmlNodePtr TXMLOpc_da_server_listType::ItemAt(int Index) const
{
    const TXMLItemList<xmlNodePtr> &items = Items();
    if (Index < 0 || Index >= int(items.Size()))
        throw indexError(Index, int(items.Size()));
    return items.At(size_t(Index));
}

xmlNodePtr TXMLOpc_da_server_listType::NewServerElement() const
{
    return xmlNewDocNode(Node()->doc, nullptr, reinterpret_cast<const xmlChar *>(ItemName),
                         nullptr);
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Bind(xmlNodePtr server) const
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

// Where a deleted server stood: its list and the node before it (none for the first child).
class TRemovedServer : public IXMLRemovedItem {
public:
    xmlNodePtr Node = nullptr;
    xmlNodePtr Parent = nullptr;
    xmlNodePtr Previous = nullptr;
};

} // namespace

std::shared_ptr<IXMLRemovedItem> TXMLOpc_da_server_listType::DeleteRestorable(int Index)
{
    auto removed = std::make_shared<TRemovedServer>();
    removed->Node = ItemAt(Index);
    removed->Parent = Node();
    removed->Previous = removed->Node->prev;
    Unlink(Index);
    return removed;
}

void TXMLOpc_da_server_listType::Restore(const std::shared_ptr<IXMLRemovedItem> &Removed)
{
    const auto *removed = dynamic_cast<const TRemovedServer *>(Removed.get());
    if (!removed || removed->Parent != Node())
        throw EXMLNodeError(QStringLiteral("The server cannot be put back into this list"));
    Document()->Relink(removed->Node);
    // An element never merges with a neighbouring text node, so the neighbours stay as they were.
    if (removed->Previous)
        xmlAddNextSibling(removed->Previous, removed->Node);
    else if (Node()->children)
        xmlAddPrevSibling(Node()->children, removed->Node);
    else
        xmlAddChild(Node(), removed->Node);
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
    if (!bound)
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
    return Bind(xmlAddChild(Node(), NewServerElement()));
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Insert(int Index)
{
    int childCount = 0;
    xmlNodePtr before = nullptr;
    for (xmlNodePtr child = Node()->children; child; child = child->next, ++childCount)
        if (childCount == Index)
            before = child;
    if (Index < 0 || Index > childCount)
        throw indexError(Index, childCount);
    xmlNodePtr server = NewServerElement();
    NoteListChange();
    return Bind(before ? xmlAddPrevSibling(before, server) : xmlAddChild(Node(), server));
}
