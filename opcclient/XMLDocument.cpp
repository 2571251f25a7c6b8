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
    const char *encoding =
        FDoc->encoding ? reinterpret_cast<const char *>(FDoc->encoding) : nullptr;
    if (!encoding && FLayout.Unit != TXMLSourceLayout::TUnit::Byte)
        encoding = "UTF-16";
    xmlSaveCtxtPtr saver = xmlSaveToIO(appendToByteArray, nullptr, &written, encoding, options);
    if (!saver)
        throw EXMLSaveError(QStringLiteral("The encoding \"%1\" of the document cannot be written")
                                .arg(QString::fromUtf8(encoding)));
    const long result = xmlSaveDoc(saver, FDoc);
    const int closeResult = xmlSaveClose(saver);
    if (result < 0 || closeResult < 0)
        throw EXMLSaveError(QStringLiteral("The document could not be serialised in \"%1\"")
                                .arg(QString::fromUtf8(encoding ? encoding : "UTF-8")));
    return FLayout.Apply(written);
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
