#pragma once

#include "XMLTree.h"

#include <QByteArray>

// Whether bytes parse, with the options of the load, into a tree equal to tree as edited. Text and
// CDATA count as one run of characters, empty text nodes as none, and whitespace between elements
// as layout.
bool ParsesAsTree(const QByteArray &bytes, const TXMLTree &tree);
