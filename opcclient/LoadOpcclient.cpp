#include "opcclient.h"

#include "XMLErrors.h"
#include "XMLOpcclientType.h"
#include "XMLParse.h"

std::shared_ptr<IXMLOpcclientType> LoadOpcclient(const QString &FileName)
{
    std::shared_ptr<TXMLDocument> document = ParseXMLFile(FileName);
    xmlNodePtr root = xmlDocGetRootElement(document->Doc());
    // The root is bound by its name alone, letter case included, and carries no prefix.
    if (!root || (root->ns && root->ns->prefix) ||
        !xmlStrEqual(root->name, reinterpret_cast<const xmlChar *>("opcclient")))
        throw EXMLRootError(
            QStringLiteral("The root element of \"%1\" is \"%2\"; \"opcclient\" was expected")
                .arg(FileName, root ? TXMLNode(document, root).QualifiedName() : QString()));
    return std::make_shared<TXMLOpcclientType>(document, root);
}
