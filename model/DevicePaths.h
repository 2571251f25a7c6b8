#pragma once

#include "model/MapDocument.h"

#include <QCollator>
#include <QStringList>
#include <memory>

class TDeviceTree;

// The tag scan: the device path of the first tag on each line of the map, sorted by the
// collator with no two entries equal under it; of two equal paths the one met first stays.
QStringList CollectDevicePaths(const TMapDocument &map, const QCollator &collator);
// The same with the collation of the user's locale, letter case ignored (DevicePathCollator).
QStringList CollectDevicePaths(const TMapDocument &map);

// What the tag scan makes of a whole map, for a report.
struct TTagCensus {
    int Tags = 0;             // tags that give a device path
    QList<int> UnparsedLines; // 0-based lines with a tag that gives no device path
};
TTagCensus TakeTagCensus(const TMapDocument &map);

// Adds the paths CollectDevicePaths lists to the tree, in its order, as BuildDeviceTree of that
// list does (one reset for the observer; none when the map has no paths). Each path goes in as
// soon as it is decoded, so that the list is never held whole beside the tree. Returns the
// census of the map, which its scan takes on the way (as TakeTagCensus does).
TTagCensus BuildDeviceTree(TDeviceTree &tree, const TMapDocument &map, const QCollator &collator);
// The same with DevicePathCollator.
TTagCensus BuildDeviceTree(TDeviceTree &tree, const TMapDocument &map);

// A map's scan as far as the sort of its paths: its distinct device paths, in the order met, and
// its census. What a program that keeps only the tree holds of the map.
class TMapScan {
public:
    TMapScan();
    ~TMapScan();
    TMapScan(TMapScan &&) noexcept;
    TMapScan &operator=(TMapScan &&) noexcept;

    struct TData; // what the scan found, known to the scan alone

private:
    friend TMapScan ScanMapFile(const QString &, const QByteArray &, qsizetype);
    friend TTagCensus BuildDeviceTree(TDeviceTree &, TMapScan, const QCollator &);
    std::unique_ptr<TData> FData;
};

// Scans the map file as TMapDocument::LoadFromFile with codePage would read it, a piece at a
// time where its encoding allows (TMapDocument::ReadInPieces): the file's bytes are then never
// held whole. Throws what LoadFromFile throws. pieceBytes: see ReadInPieces.
TMapScan ScanMapFile(const QString &FileName, const QByteArray &codePage,
                     qsizetype pieceBytes = TMapDocument::PieceBytes);
// Adds the scan's paths to the tree as BuildDeviceTree of the whole map does, and returns its
// census.
TTagCensus BuildDeviceTree(TDeviceTree &tree, TMapScan scan, const QCollator &collator);

// Case-insensitive collation of the user's locale; Russian when the locale names no language
// (C or POSIX), since the maps this program edits are Cyrillic.
QCollator DevicePathCollator();

// Every map tag a line carries, in element form (<Tag>...</Tag>) or pipe form (|Tag|:|...|), in
// their order (see TagScan::ForEachTagOfLine).
QList<QStringView> TagsOfLine(QStringView line);
