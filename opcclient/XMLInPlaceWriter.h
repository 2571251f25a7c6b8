#pragma once

#include "XMLSourceMap.h"
#include "XMLSourceText.h"

#include <QByteArray>
#include <libxml/tree.h>

// The file as it was read with only the edits of the tree written into it: a changed value
// replaces the bytes of that value, a removed node goes with the line it had to itself, a new node
// is inserted with the indentation and line break of its neighbours (without whitespace when it
// has none). Everything else is copied byte for byte. Throws EXMLSaveError for an edit it cannot
// place.
QByteArray WriteInPlace(xmlDocPtr doc, const TXMLSourceMap &map, const TXMLSourceText &text);
