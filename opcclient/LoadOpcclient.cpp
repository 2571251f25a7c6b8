#include "opcclient.h"

#include "XMLErrors.h"
#include "XMLOpcclientType.h"
#include "XMLParse.h"

std::shared_ptr<IXMLOpcclientType> LoadOpcclient(const QString &FileName)
{
    std::shared_ptr<TXMLDocument> document = ParseXMLFile(FileName);
    const TXMLTree::TIndex root = document->Tree().RootElement();
    // The root is bound by its name alone, letter case included, and carries no prefix.
    if (root == TXMLTree::None || !document->Tree().NameIs(root, QLatin1StringView("opcclient")))
        throw EXMLRootError(
            QStringLiteral("The root element of \"%1\" is \"%2\"; \"opcclient\" was expected")
                .arg(FileName, root != TXMLTree::None ? document->Tree().Name(root) : QString()));
    return std::make_shared<TXMLOpcclientType>(document, root);
}
