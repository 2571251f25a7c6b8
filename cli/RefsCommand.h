#pragma once

#include <cstdio>

class TDeviceNode;
class TMapDocument;

// `maptags-cli refs MAP NODE`: the map lines a rename of the node would change, found as the
// rename finds them, as "LINE: text" (lines counted from 1), or with json as an array of
// {"line": LINE, "text": "..."}. Returns the number of lines printed.
long long PrintReferences(const TMapDocument &map, const TDeviceNode &node, bool json,
                          std::FILE *out);
