#pragma once

#include "XMLItemList.h"
#include "XMLNode.h"

#include <vector>

// The server list: its items are the child elements named exactly "server"; other child nodes
// (comments, whitespace, other elements) are carried along but never counted or removed.
class TXMLOpc_da_server_listType : public TXMLBoundNode<IXMLOpc_da_server_listType> {
public:
    using TXMLBoundNode::TXMLBoundNode;

    int Count() override;
    std::shared_ptr<IXMLNode> GetItem(int Index) override;
    void Clear() override;
    void Delete(int Index) override;
    int Remove(const std::shared_ptr<IXMLNode> &Node) override;
    std::shared_ptr<IXMLRemovedItem> DeleteRestorable(int Index) override;
    void Restore(const std::shared_ptr<IXMLRemovedItem> &Removed) override;

    std::shared_ptr<IXMLServerType> GetServer(int Index) override;
    std::shared_ptr<IXMLServerType> Add() override;
    // Index counts every child node of the list, not only items.
    std::shared_ptr<IXMLServerType> Insert(int Index) override;
    std::vector<int> IndexesOfHost(const QString &Host) override;
    std::vector<std::vector<int>> IndexesOfHosts(const QStringList &Hosts) override;

private:
    // The items in document order. Kept between calls, so that walking the list by index takes
    // linear time; every change of any server list made through a binding makes it stale.
    const TXMLItemList<TXMLTree::TIndex> &Items() const;
    void Unlink(int Index);
    TXMLTree::TIndex ItemAt(int Index) const;
    TXMLTree::TIndex NewServerElement() const;
    std::shared_ptr<IXMLServerType> Bind(TXMLTree::TIndex server) const;

    mutable TXMLItemList<TXMLTree::TIndex> FItems;
    mutable quint64 FItemsVersion = 0; // 0: never collected
};
