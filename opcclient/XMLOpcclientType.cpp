#include "XMLOpcclientType.h"

#include "XMLOpc_da_server_listType.h"

int TXMLOpcclientType::GetOnlineTimeout()
{
    return ReadInteger("OnlineTimeout");
}

std::shared_ptr<IXMLOpc_da_server_listType> TXMLOpcclientType::GetOpc_da_server_list()
{
    // One binding for every caller: the list's items, collected once, serve them all.
    if (!FServerList)
        FServerList = std::make_shared<TXMLOpc_da_server_listType>(
            Document(), ChildElement("opc_da_server_list"));
    return FServerList;
}

void TXMLOpcclientType::SetOnlineTimeout(int Value)
{
    WriteInteger("OnlineTimeout", Value);
}
