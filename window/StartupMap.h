#pragma once

#include <QString>
#include <optional>

// The path box's text for the first load of a run started without a map on its command line:
// the designed initial path when it names an existing map (the dispatch system's own folder
// layout, the program started from its folder), else the last map read when it still exists,
// else none: the window then starts empty and loads nothing.
std::optional<QString> StartupMapText(const QString &designedText, const QString &lastMap);
