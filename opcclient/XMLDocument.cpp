#include "XMLDocument.h"

#include "XMLErrors.h"
#include "XMLInPlaceWriter.h"
#include "XMLParse.h"
#include "XMLTreeComparison.h"
#include "files/FileError.h"
#include "files/FileReplacement.h"

#include <algorithm>

namespace {

TXMLSourceMap mapOrRefuse(xmlDocPtr doc, const TXMLSourceText &text)
{
    std::optional<TXMLSourceMap> map = TXMLSourceMap::Build(doc, text);
    if (!map)
        throw EXMLParseError(FormatParseError(
            QStringLiteral("The markup of the file in %1 could not be located node by node; it "
                           "cannot be edited in place")
                .arg(text.EncodingName()),
            0, {}));
    return std::move(*map);
}

} // namespace

TXMLDocument::TXMLDocument(xmlDocPtr doc, const QByteArray &source, const char *parserEncoding,
                           const TFileStamp &stamp)
    : FDoc(doc), FText(source, parserEncoding), FMap(mapOrRefuse(doc, FText)), FStamp(stamp)
{}

TXMLDocument::~TXMLDocument()
{
    for (xmlNodePtr node : FUnlinked)
        xmlFreeNode(node);
}

void TXMLDocument::Unlink(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    FUnlinked.push_back(node);
}

void TXMLDocument::Relink(xmlNodePtr node)
{
    // From the last: an undo gives back the node unlinked last first, so that undoing the
    // deletion of many entries takes linear time.
    const auto found = std::find(FUnlinked.rbegin(), FUnlinked.rend(), node);
    if (found != FUnlinked.rend())
        FUnlinked.erase(std::next(found).base());
}

QByteArray TXMLDocument::SaveToBytes()
{
    QByteArray bytes = WriteInPlace(FDoc.get(), FMap, FText);
    // The file must read back as the edited tree; what would not is never written.
    if (bytes != FText.Raw() && !ParsesAsTree(bytes, FDoc.get()))
        throw EXMLSaveError(QStringLiteral("The edited document, written into its file in %1, "
                                           "would not read back as edited; nothing was saved")
                                .arg(FText.EncodingName()));
    return bytes;
}

void TXMLDocument::SaveToFile(const QString &FileName)
{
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
