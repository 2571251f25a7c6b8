#pragma once

// The typed binding of opcclient.conf, the OPC client configuration:
//
//   <opcclient OnlineTimeout="...">
//     <opc_da_server_list>
//       <server host="..." catid="..." clsid="..." enabled="..."><authInfo>...</authInfo></server>
//       ...
//
// Bindings are views on the nodes of the document's records. Every binding keeps its document
// alive. Every failure is thrown as an exception derived
// from std::runtime_error whose what() is the user-facing message in UTF-8.

#include "files/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class IXMLDocument {
public:
    virtual ~IXMLDocument() = default;
    // Writes the document to FileName: the text it was read from with only the edits written
    // into it, in the encoding the parser read it in. Through a temporary file beside the file
    // (beside a link's target) that replaces it only when everything was written and flushed; the
    // file keeps its permission bits and, where the process may set them, its owner.
    virtual void SaveToFile(const QString &FileName) = 0;
    // The bytes SaveToFile writes.
    virtual QByteArray SaveToBytes() = 0;
    // The file as the load read it.
    virtual const TFileStamp &LoadedStamp() const = 0;
};

class IXMLNode {
public:
    virtual ~IXMLNode() = default;
    virtual QString NodeName() const = 0;
    virtual std::shared_ptr<IXMLDocument> OwnerDocument() const = 0;
};

// An item taken out of a collection and kept, so that it can be put back where it stood.
class IXMLRemovedItem {
public:
    virtual ~IXMLRemovedItem() = default;
};

class IXMLNodeCollection : public IXMLNode {
public:
    virtual int Count() = 0;
    virtual std::shared_ptr<IXMLNode> GetItem(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual int Remove(const std::shared_ptr<IXMLNode> &Node) = 0;
    // Delete that can be taken back: Restore puts the item back between the same neighbours, so
    // that the document saves as if it had never been deleted. Restores must come in the reverse
    // order of the deletes, with the document otherwise as the delete left it (an undo stack).
    virtual std::shared_ptr<IXMLRemovedItem> DeleteRestorable(int Index) = 0;
    virtual void Restore(const std::shared_ptr<IXMLRemovedItem> &Removed) = 0;
};

class IXMLServerType;

class IXMLOpc_da_server_listType : public IXMLNodeCollection {
public:
    virtual std::shared_ptr<IXMLServerType> GetServer(int Index) = 0;
    virtual std::shared_ptr<IXMLServerType> Add() = 0;
    virtual std::shared_ptr<IXMLServerType> Insert(int Index) = 0;
    // The indexes of the servers whose host is Host, in order; a server without the attribute
    // has the empty host. Reads each host where it stands, without a binding or a copy, and
    // adds no attribute: a rename looks through hundreds of thousands of servers.
    virtual std::vector<int> IndexesOfHost(const QString &Host) = 0;
    // IndexesOfHost of each of Hosts, in one pass over the list: the result's k-th for Hosts[k].
    virtual std::vector<std::vector<int>> IndexesOfHosts(const QStringList &Hosts) = 0;
};

class IXMLOpcclientType : public IXMLNode {
public:
    virtual int GetOnlineTimeout() = 0;
    virtual std::shared_ptr<IXMLOpc_da_server_listType> GetOpc_da_server_list() = 0;
    virtual void SetOnlineTimeout(int Value) = 0;
};

class IXMLServerType : public IXMLNode {
public:
    virtual QString GetHost() = 0;
    virtual QString GetCatid() = 0;
    virtual QString GetClsid() = 0;
    virtual int GetEnabled() = 0;
    virtual QString GetAuthInfo() = 0;
    virtual void SetHost(const QString &Value) = 0;
    virtual void SetCatid(const QString &Value) = 0;
    virtual void SetClsid(const QString &Value) = 0;
    virtual void SetEnabled(int Value) = 0;
    virtual void SetAuthInfo(const QString &Value) = 0;
};

// Parses FileName into a new document and returns its root binding.
std::shared_ptr<IXMLOpcclientType> LoadOpcclient(const QString &FileName);
