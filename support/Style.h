#pragma once

#include <QString>
#include <functional>

// The program's own named styles, carried as resources. Returns the resource path of the style
// whose name equals `name` in any letter case, or an empty string.
QString FindStyleResource(const QString &name);

// Applies the named style (Fusion with the style's palette and style sheet) to the whole
// application. When there is none of that name, `onMissing` gets the text "Style '<name>' not
// found" (by default a box with a Close button) and the look stays as it was.
bool TrySetStyle(const QString &name, const std::function<void(const QString &)> &onMissing = {});
