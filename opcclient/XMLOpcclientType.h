/*
 * Reads and writes the root's timeout attribute and hands out a server list binding that its
 * callers share.
 */
#pragma once

#include "XMLNode.h"

// The root element `opcclient`.
class TXMLOpcclientType : public TXMLBoundNode<IXMLOpcclientType> {
public:
    using TXMLBoundNode::TXMLBoundNode;

    int GetOnlineTimeout() override;
    std::shared_ptr<IXMLOpc_da_server_listType> GetOpc_da_server_list() override;
    void SetOnlineTimeout(int Value) override;

private:
    // Null until first requested.
    std::shared_ptr<IXMLOpc_da_server_listType> FServerList;
};
