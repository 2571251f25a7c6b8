#pragma once

#include <QString>
#include <QStringList>

class QSettings;
class QWidget;

// What the window remembers between runs, kept in QSettings: the last map read, the short list of
// maps read lately, the window's size and position and the positions of its splitters.
class TWindowSettings {
public:
    // The settings are the caller's and outlive this object.
    explicit TWindowSettings(QSettings &settings) : FSettings(settings) {}

    static constexpr int RecentLimit = 8;

    QString LastMap() const;
    // The maps read lately, the last first.
    QStringList RecentMaps() const;
    // A map was read: it becomes the last map and heads the recent list.
    void RememberMap(const QString &path);

    // The window's geometry and the state of every QSplitter in it that has an object name.
    void SaveWindow(const QWidget &window);
    void RestoreWindow(QWidget &window) const;

private:
    QSettings &FSettings;
};

// The recent list with `path` put first: once only (the same file named the same way), at most
// `limit` entries.
QStringList WithRecentMap(QStringList recent, const QString &path, int limit);
