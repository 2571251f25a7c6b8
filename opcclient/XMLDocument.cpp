#include "XMLDocument.h"

#include "XMLErrors.h"

#include <QSaveFile>
#include <libxml/xmlsave.h>

namespace {

int appendToByteArray(void *context, const char *buffer, int length)
{
    static_cast<QByteArray *>(context)->append(buffer, length);
    return length;
}

} // namespace

namespace {

// Whether the frame scanned from the raw text has the nodes libxml2 found around the root: if
// not, the scan misread the file and the whole document is serialised instead.
bool frameMatches(const TXMLSourceFrame &frame, xmlDocPtr doc)
{
    int before = 0;
    int after = 0;
    bool doctype = false;
    bool rootSeen = false;
    for (xmlNodePtr node = doc->children; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            rootSeen = true;
        else if (node->type == XML_DTD_NODE)
            doctype = true;
        else if (node->type == XML_COMMENT_NODE || node->type == XML_PI_NODE)
            ++(rootSeen ? after : before);
    }
    return rootSeen && before == frame.PrologMiscNodes && after == frame.EpilogMiscNodes &&
           doctype == frame.HasDoctype;
}

// libxml2 escapes attribute values by the document's own encoding: while a document that
// declares none is written, it is given the one it is written in, so that its attributes are not
// turned into character references.
class TEncodingWhileWriting {
public:
    TEncodingWhileWriting(xmlDocPtr doc, const char *encoding) : FDoc(doc), FSet(!doc->encoding)
    {
        if (FSet)
            FDoc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>(encoding));
    }
    ~TEncodingWhileWriting()
    {
        if (FSet) {
            xmlFree(const_cast<xmlChar *>(FDoc->encoding));
            FDoc->encoding = nullptr;
        }
    }
    TEncodingWhileWriting(const TEncodingWhileWriting &) = delete;
    TEncodingWhileWriting &operator=(const TEncodingWhileWriting &) = delete;

private:
    xmlDocPtr FDoc;
    bool FSet;
};

} // namespace

TXMLDocument::TXMLDocument(xmlDocPtr doc, const TXMLSourceLayout &layout)
    : FDoc(doc), FLayout(layout)
{
    if (FLayout.Frame && !frameMatches(*FLayout.Frame, FDoc))
        FLayout.Frame.reset();
}

TXMLDocument::~TXMLDocument()
{
    for (xmlNodePtr node : FUnlinked)
        xmlFreeNode(node);
    xmlFreeDoc(FDoc);
}

void TXMLDocument::Unlink(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    FUnlinked.push_back(node);
}

QByteArray TXMLDocument::Serialise() const
{
    return FLayout.Frame ? SerialiseRootInFrame() : SerialiseWhole();
}

QByteArray TXMLDocument::SerialiseRootInFrame() const
{
    // The declaration is part of the frame; the root is written in the encoding it declares, or
    // else in the one the file was read in.
    const char *encoding = FDoc->encoding ? reinterpret_cast<const char *>(FDoc->encoding)
                           : FLayout.Unit == TXMLSourceLayout::TUnit::Byte ? "UTF-8"
                                                                           : "UTF-16";
    const TEncodingWhileWriting encodingWhileWriting(FDoc, encoding);
    QByteArray written;
    xmlSaveCtxtPtr saver =
        xmlSaveToIO(appendToByteArray, nullptr, &written, encoding, XML_SAVE_NO_DECL);
    if (!saver)
        throw EXMLSaveError(QStringLiteral("The encoding \"%1\" of the document cannot be written")
                                .arg(QString::fromUtf8(encoding)));
    const long result = xmlSaveTree(saver, xmlDocGetRootElement(FDoc));
    const int closeResult = xmlSaveClose(saver);
    if (result < 0 || closeResult < 0)
        throw EXMLSaveError(QStringLiteral("The document could not be serialised in \"%1\"")
                                .arg(QString::fromUtf8(encoding)));
    return FLayout.ApplyAroundRoot(written);
}

QByteArray TXMLDocument::SerialiseWhole() const
{
    QByteArray written;
    // No formatting: the whitespace between elements is the file's own and is written as read.
    int options = 0;
    if (!FLayout.HasDeclaration)
        options |= XML_SAVE_NO_DECL;
    const char *encoding = reinterpret_cast<const char *>(FDoc->encoding);
    QByteArray declaration;
    if (!encoding) {
        // A file that declares no encoding is UTF-8 or, by its byte-order mark, UTF-16. Left
        // without an encoding libxml2 would write ASCII with character references and, given
        // one, would add it to the declaration; so the declaration is written here as read.
        encoding = FLayout.Unit == TXMLSourceLayout::TUnit::Byte ? "UTF-8" : "UTF-16";
        if (FLayout.HasDeclaration) {
            options |= XML_SAVE_NO_DECL;
            declaration =
                "<?xml version=\"" +
                QByteArray(FDoc->version ? reinterpret_cast<const char *>(FDoc->version) : "1.0") +
                "\"";
            if (FDoc->standalone == 1)
                declaration += " standalone=\"yes\"";
            else if (FDoc->standalone == 0)
                declaration += " standalone=\"no\"";
            declaration += "?>\n";
        }
    }
    xmlSaveCtxtPtr saver = xmlSaveToIO(appendToByteArray, nullptr, &written, encoding, options);
    if (!saver)
        throw EXMLSaveError(QStringLiteral("The encoding \"%1\" of the document cannot be written")
                                .arg(QString::fromUtf8(encoding)));
    const long result = xmlSaveDoc(saver, FDoc);
    const int closeResult = xmlSaveClose(saver);
    if (result < 0 || closeResult < 0)
        throw EXMLSaveError(QStringLiteral("The document could not be serialised in \"%1\"")
                                .arg(QString::fromUtf8(encoding)));
    return FLayout.Apply(written, declaration);
}

void TXMLDocument::SaveToFile(const QString &FileName)
{
    const QByteArray bytes = Serialise();
    QSaveFile file(FileName);
    const auto fail = [&] {
        return EXMLSaveError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    if (file.write(bytes) != bytes.size()) {
        const EXMLSaveError error = fail();
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw fail();
}
