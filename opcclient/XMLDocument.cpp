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

TXMLDocument::TXMLDocument(xmlDocPtr doc, const TXMLSourceLayout &layout)
    : FDoc(doc), FLayout(layout)
{}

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
