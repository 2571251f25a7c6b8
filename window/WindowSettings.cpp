/*
 * Keeps the window's state in the caller's QSettings. RememberMap stores the map paths at once,
 * while SaveWindow gathers geometry and splitter states in one go. RestoreWindow looks these up
 * under the same keys, so a splitter must bear the same object name in both calls.
 */
#include "window/WindowSettings.h"

#include <QSettings>
#include <QSplitter>
#include <QWidget>

namespace {

const QString LastMapKey = QStringLiteral("maps/last");
const QString RecentMapsKey = QStringLiteral("maps/recent");
const QString GeometryKey = QStringLiteral("window/geometry");

QString SplitterKey(const QSplitter *splitter)
{
    return QStringLiteral("window/splitters/") + splitter->objectName();
}

} // namespace

QStringList WithRecentMap(QStringList recent, const QString &path, int limit)
{
    // Removing first moves a known path instead of doubling it: a, b with b read again gives b, a.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > limit)
        recent.removeLast();
    return recent;
}

QString TWindowSettings::LastMap() const
{
    return FSettings.value(LastMapKey).toString();
}

QStringList TWindowSettings::RecentMaps() const
{
    return FSettings.value(RecentMapsKey).toStringList();
}

void TWindowSettings::RememberMap(const QString &path)
{
    FSettings.setValue(LastMapKey, path);
    FSettings.setValue(RecentMapsKey, WithRecentMap(RecentMaps(), path, RecentLimit));
}

void TWindowSettings::SaveWindow(const QWidget &window)
{
    FSettings.setValue(GeometryKey, window.saveGeometry());
    for (const QSplitter *splitter : window.findChildren<QSplitter *>()) {
        // Unnamed splitters would all share one key and overwrite each other's state.
        if (!splitter->objectName().isEmpty())
            FSettings.setValue(SplitterKey(splitter), splitter->saveState());
    }
    // Writes pending changes out now instead of leaving them to QSettings' own timing.
    FSettings.sync();
}

void TWindowSettings::RestoreWindow(QWidget &window) const
{
    const QByteArray geometry = FSettings.value(GeometryKey).toByteArray();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
    for (QSplitter *splitter : window.findChildren<QSplitter *>()) {
        const QByteArray state = FSettings.value(SplitterKey(splitter)).toByteArray();
        // With no saved state, as on a first run, the splitter keeps its present layout.
        if (!splitter->objectName().isEmpty() && !state.isEmpty())
            splitter->restoreState(state);
    }
}
