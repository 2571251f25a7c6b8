/*
 * Cuts the title out of the executable's path, and keeps the result of the first call for all
 * later ones.
 */
#include "support/AppTitle.h"

#include <QCoreApplication>

QString AppTitleFromPath(const QString &executablePath)
{
    // "\" as on Windows, and "/" which is what the path holds elsewhere.
    const qsizetype slash =
        std::max(executablePath.lastIndexOf(u'\\'), executablePath.lastIndexOf(u'/'));
    // Without a separator slash is -1 and the whole string stays; "/opt/MapTags.bin" gives
    // "Maptags".
    QString name = executablePath.mid(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    static const QString title = AppTitleFromPath(QCoreApplication::applicationFilePath());
    return title;
}
