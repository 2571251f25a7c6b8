#include "XMLOpc_da_server_listType.h"

#include "XMLErrors.h"
#include "XMLServerType.h"

#include <algorithm>

namespace {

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

std::vector<xmlNodePtr> TXMLOpc_da_server_listType::Items() const
{
    std::vector<xmlNodePtr> items;
    for (xmlNodePtr child = Node()->children; child; child = child->next)
        if (isItem(child))
            items.push_back(child);
    return items;
}

xmlNodePtr TXMLOpc_da_server_listType::ItemAt(int Index) const
{
    const std::vector<xmlNodePtr> items = Items();
    if (Index < 0 || Index >= int(items.size()))
        throw indexError(Index, int(items.size()));
    return items[Index];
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
    return int(Items().size());
}

std::shared_ptr<IXMLNode> TXMLOpc_da_server_listType::GetItem(int Index)
{
    return GetServer(Index);
}

void TXMLOpc_da_server_listType::Clear()
{
    while (Count() > 0)
        Delete(0);
}

void TXMLOpc_da_server_listType::Delete(int Index)
{
    Document()->Unlink(ItemAt(Index));
}

int TXMLOpc_da_server_listType::Remove(const std::shared_ptr<IXMLNode> &Node)
{
    const auto *bound = dynamic_cast<const TXMLNode *>(Node.get());
    if (!bound)
        return -1;
    const std::vector<xmlNodePtr> items = Items();
    const auto found = std::find(items.begin(), items.end(), bound->Node());
    if (found == items.end())
        return -1;
    Document()->Unlink(*found);
    return int(found - items.begin());
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::GetServer(int Index)
{
    return Bind(ItemAt(Index));
}

std::shared_ptr<IXMLServerType> TXMLOpc_da_server_listType::Add()
{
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
    return Bind(before ? xmlAddPrevSibling(before, server) : xmlAddChild(Node(), server));
}
