#pragma once

#include "XMLSourceMap.h"
#include "XMLSourceText.h"
#include "files/FileStamp.h"
#include "opcclient.h"

#include <libxml/tree.h>
#include <memory>
#include <vector>

// An opcclient.conf document: the libxml2 tree parsed from one file, with the file's text and
// where each node stood in it, freed with the last reference to it. Bindings hold a shared_ptr to
// it, so the tree outlives every view on its nodes.
class TXMLDocument : public IXMLDocument {
public:
    // Takes doc over. source is the file's content, parserEncoding the converter libxml2 read it
    // through (none: UTF-8). Throws EXMLParseError when the text cannot be edited in place.
    TXMLDocument(xmlDocPtr doc, const QByteArray &source, const char *parserEncoding,
                 const TFileStamp &stamp);
    ~TXMLDocument() override;
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    void SaveToFile(const QString &FileName) override;
    QByteArray SaveToBytes() override;
    const TFileStamp &LoadedStamp() const override { return FStamp; }

    xmlDocPtr Doc() const { return FDoc.get(); }

    // Takes node out of the tree. Its memory stays with the document until the document goes, so
    // a binding still held on a removed element never points at freed memory.
    void Unlink(xmlNodePtr node);
    // Gives an unlinked node back to the tree's ownership; the caller links it again.
    void Relink(xmlNodePtr node);

private:
    struct TFreeDoc {
        void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
    };
    std::unique_ptr<xmlDoc, TFreeDoc> FDoc;
    std::vector<xmlNodePtr> FUnlinked;
    TXMLSourceText FText;
    TXMLSourceMap FMap;
    TFileStamp FStamp;
};
