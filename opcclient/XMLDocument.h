#pragma once

#include "XMLTree.h"
#include "files/FileStamp.h"
#include "opcclient.h"

#include <memory>

// An opcclient.conf document: the file's text and the records of its nodes (TXMLTree), with the
// edits made since the load, freed with the last reference to it. Bindings hold a shared_ptr to
// it, so the records outlive every view on them.
class TXMLDocument : public IXMLDocument {
public:
    TXMLDocument(std::unique_ptr<TXMLTree> tree, const TFileStamp &stamp);
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    void SaveToFile(const QString &FileName) override;
    QByteArray SaveToBytes() override;
    const TFileStamp &LoadedStamp() const override { return FStamp; }

    TXMLTree &Tree() const { return *FTree; }

private:
    std::unique_ptr<TXMLTree> FTree;
    TFileStamp FStamp;
};
