/*
 * Declares the typed view of one server entry, whose getters and setters work directly on the
 * document's tree; a getter can add the attribute or element it misses.
 */
#pragma once

#include "XMLNode.h"

// A `server` entry of the server list.
class TXMLServerType : public TXMLBoundNode<IXMLServerType> {
public:
    using TXMLBoundNode::TXMLBoundNode;

    QString GetHost() override;
    QString GetCatid() override;
    QString GetClsid() override;
    int GetEnabled() override;
    QString GetAuthInfo() override;
    void SetHost(const QString &Value) override;
    void SetCatid(const QString &Value) override;
    void SetClsid(const QString &Value) override;
    void SetEnabled(int Value) override;
    void SetAuthInfo(const QString &Value) override;
};
