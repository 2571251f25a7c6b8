/*
 * Saves an edited document in two stages: SaveToBytes builds and checks the new content, then
 * SaveToFile stages and commits it.
 */
#include "XMLDocument.h"

#include "XMLErrors.h"
#include "XMLInPlaceWriter.h"
#include "XMLTreeComparison.h"
#include "files/FileError.h"
#include "files/FileReplacement.h"

TXMLDocument::TXMLDocument(std::unique_ptr<TXMLTree> tree, const TFileStamp &stamp)
    : FTree(std::move(tree)), FStamp(stamp)
{}

QByteArray TXMLDocument::SaveToBytes()
{
    // Unedited text comes back equal to the raw bytes, which spares it the second parse.
    QByteArray bytes = WriteInPlace(*FTree);
    // The file must read back as the edited tree; what would not is never written.
    if (bytes != FTree->Text().Raw() && !ParsesAsTree(bytes, *FTree))
        throw EXMLSaveError(QStringLiteral("The edited document, written into its file in %1, "
                                           "would not read back as edited; nothing was saved")
                                .arg(FTree->Text().EncodingName()));
    return bytes;
}

void TXMLDocument::SaveToFile(const QString &FileName)
{
    // Built before the replacement starts, so a document that fails its check throws with the
    // target file still untouched.
    const QByteArray bytes = SaveToBytes();
    try {
        TFileReplacement replacement;
        replacement.Stage(FileName, bytes);
        replacement.Commit();
    } catch (const EFileWriteError &error) {
        throw EXMLSaveError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, error.Reason()));
    }
}
