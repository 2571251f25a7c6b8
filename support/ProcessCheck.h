#pragma once

#include <string>
#include <string_view>

// Whether a running process has the executable name `name` (UTF-8), compared by the file-name
// part of each process's executable name and by the whole name, ASCII letters in any case.
bool IsProcessRunning(std::string_view name);

// One process entry against the wanted name: true when the part after the last "\", "/" or ":"
// or else the whole entry equals `name`, with only ASCII a-z upper-cased on both sides.
bool ProcessNameMatches(std::string_view exeName, std::string_view name);
