#pragma once

#include "workflows/EditingState.h"

#include <QByteArray>

// The unified diff of the map and opcclient.conf, from the files on disk to what a save of the
// session writes, each under its name relative to the map's folder (what patch -p0 run there
// expects). The map is compared line by line with its file; a map whose file is not in the form
// the document keeps (lines ending in LF alone, no line break at the end, a code page kept as
// UTF-8) is compared whole instead. Throws EMaptagsError when a file cannot be read.
QByteArray SessionDiff(const TEditingState &state);
