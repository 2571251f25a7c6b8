#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Text primitives on which every edit of the map rests. All comparisons are exact, code unit by
// code unit; nothing trims spaces.

// Returns the text before the first occurrence of delimiter and leaves in text only what follows
// it. When the delimiter does not occur (or either is empty) returns the whole text and empties
// it.
QString CutBefore(QString &text, const QString &delimiter);

// Applies each pair (oldPatterns[i] -> newPatterns[i]) in order, each replacing every
// non-overlapping occurrence from left to right. An empty old pattern changes nothing.
QString ReplaceEach(const QString &text, const QStringList &oldPatterns,
                    const QStringList &newPatterns);

// The placeholder the tree and the change log show instead of a server's class identifier.
inline constexpr QStringView ServerIdPlaceholder = u"{...}";
// The class identifier written back into the map when a tree path becomes a reference again.
inline constexpr QStringView FixedServerId = u"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}";

// Puts "{...}" in place of the first brace pair and its content (to the end when no "}" follows).
QString CollapseServerId(const QString &text);
// Puts the fixed class identifier in place of the first brace pair and its content.
QString ExpandServerId(const QString &text);

// Splits one map tag, DA.[host{class id}].Device.Sub.Value, into its elements.
class TOPCTagHelper {
public:
    void Init(const QString &FullTag);

    // Element 0 "." element 1, and unless IPDev "." element 2; empty for fewer than two elements.
    QString GetDeviceConc(bool IPDev) const;
    // The device path: the elements without the value name (and without a "System" right before
    // it), joined by "~".
    QString GetDeviceConc2() const;
    QString GetController() const { return Get(2); }
    QString Get(int Index) const;
    QString Item(int Index) const { return Get(Index); }
    int HiLevel() const { return int(FTags.size()) - 1; }
    // The decimal number at the end of FTag; 0 when there is none, when FTag is all digits or
    // when it exceeds the int range.
    int ChannelNumber() const;

    QString FTag;
    QStringList FTags;
};

// Same result as TOPCTagHelper::Init(tag) followed by GetDeviceConc2(), without building the
// elements: the scan of a whole map calls this once per tag.
QString DevicePathOf(QStringView tag);
// The same into path, reusing its storage and that of scratch across calls.
void DevicePathOf(QStringView tag, QString &path, QString &scratch);
