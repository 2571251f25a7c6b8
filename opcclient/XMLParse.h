#pragma once

#include "XMLDocument.h"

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
