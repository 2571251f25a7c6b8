#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class TDeviceTree;
struct TEditingState;

// The device tree as indented text: one node a line, two spaces a level.
QString TreeAsText(const TDeviceTree &tree);
// The same handed to write a piece at a time, each piece whole lines: the text of a tree of
// millions of devices is hundreds of megabytes.
void WriteTreeAsText(const TDeviceTree &tree, const std::function<void(const QString &)> &write);

// The device tree of a session as JSON: an array of node objects, each
//   {"kind": "protocol" | "server" | "device" | "sub-device", "name": the text the tree shows,
//    "children": [...]}
// and for a server also "host", "classIds" (the class identifiers the map writes for it, in the
// order first met, without braces) and "unregistered" (true for a server under "DA" that
// opcclient.conf does not list: the window's warning mark).
QByteArray TreeAsJson(const TEditingState &state);
// The same handed to write a part at a time, each part a run of whole bytes of the text.
void WriteTreeAsJson(const TEditingState &state, const std::function<void(QByteArrayView)> &write);
