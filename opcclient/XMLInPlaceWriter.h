#pragma once

#include "XMLTree.h"

#include <QByteArray>

// The document's text with only its edits written into it: each changed span replaced in the
// file's encoding, everything else copied byte for byte. Throws EXMLSaveError when an edit cannot
// be placed.
QByteArray WriteInPlace(const TXMLTree &tree);
