#pragma once

#include "XMLDocument.h"
#include "XMLParseState.h"
#include "XMLTreeBuilder.h"

#include <QString>
#include <memory>

// Reads and parses FileName as outside input: no network, no external DTDs loaded, every node
// (whitespace, comments, CDATA, PIs) kept. Throws EXMLParseError when the file cannot be read,
// is larger than 64 MiB (refused before it is read), declares an entity (refused where the
// declaration stands, before any entity is expanded) or is not well-formed.
std::shared_ptr<TXMLDocument> ParseXMLFile(const QString &FileName);

// The parse error text: reason "\r\n" "Line: " line "\r\n" the first 40 characters of that line
// of source (lines counted from 1; none for line 0).
QString FormatParseError(const QString &reason, int line, const QByteArray &source);

// What one parse of source found. The builder holds the tree (see TXMLTreeBuilder::Finish),
// which is sound only for a well-formed source with no entity declaration and no error.
struct TParsedSource {
    std::unique_ptr<TXMLTreeBuilder> Builder;
    bool WellFormed = false;
    bool NamespacesWellFormed = false;
    int EntityDeclarationLine = 0;
    TFirstError FirstError;
};
// Parses source with the options of the load; url names it in libxml2's messages (none: empty).
TParsedSource ParseSource(const QByteArray &source, const QByteArray &url);
