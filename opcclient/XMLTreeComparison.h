#pragma once

#include <QByteArray>
#include <libxml/tree.h>

// Whether bytes parse, with the options of the load, into a tree equal to doc's. Text and CDATA
// count as one run of characters, empty text nodes as none, and whitespace between elements as
// layout.
bool ParsesAsTree(const QByteArray &bytes, xmlDocPtr doc);
