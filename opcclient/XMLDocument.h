#pragma once

#include "XMLSourceLayout.h"
#include "opcclient.h"

#include <libxml/tree.h>
#include <vector>

// An opcclient.conf document: the libxml2 tree parsed from one file, freed with the last reference
// to it. Bindings hold a shared_ptr to it, so the tree outlives every view on its nodes.
class TXMLDocument : public IXMLDocument {
public:
    TXMLDocument(xmlDocPtr doc, const TXMLSourceLayout &layout);
    ~TXMLDocument() override;
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    void SaveToFile(const QString &FileName) override;

    // The whole document as it would be written to a file.
    QByteArray Serialise() const;

    xmlDocPtr Doc() const { return FDoc; }

    // Takes node out of the tree. Its memory stays with the document until the document goes, so
    // a binding still held on a removed element never points at freed memory.
    void Unlink(xmlNodePtr node);

private:
    QByteArray SerialiseRootInFrame() const;
    QByteArray SerialiseWhole() const;

    xmlDocPtr FDoc;
    TXMLSourceLayout FLayout;
    std::vector<xmlNodePtr> FUnlinked;
};
