/*
 * The designed path wins over the last map; isFile() turns down a folder as well as a missing
 * path.
 */
#include "window/StartupMap.h"

#include "workflows/PathRules.h"

#include <QFileInfo>

std::optional<QString> StartupMapText(const QString &designedText, const QString &lastMap)
{
    if (QFileInfo(FileNameFromPathBox(designedText)).isFile())
        return designedText;
    if (!lastMap.isEmpty() && QFileInfo(lastMap).isFile())
        return lastMap;
    return std::nullopt;
}
