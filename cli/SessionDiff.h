#pragma once

#include "workflows/Edit.h"
#include "workflows/EditingState.h"

#include <QByteArray>
#include <memory>
#include <vector>

// The unified diff of the map and opcclient.conf, from the files on disk to what a save of the
// session writes after these edits (made in this order since the load), each under its name
// relative to the map's folder (what patch -p0 run there expects). The map's changed lines come
// from the edits' journals; a map whose file is not in the form the document keeps (lines ending
// in LF alone, no line break at the end, a code page kept as UTF-8) is compared whole instead.
// Throws EMaptagsError when a file cannot be read.
QByteArray SessionDiff(const TEditingState &state,
                       const std::vector<std::unique_ptr<TEdit>> &edits);
