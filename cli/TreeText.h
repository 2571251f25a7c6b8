#pragma once

#include <QByteArray>
#include <QString>

class TDeviceTree;

// The device tree as indented text: one node a line, two spaces a level.
QString TreeAsText(const TDeviceTree &tree);

// The device tree as JSON: an array of {"name": text, "children": [...]} objects.
QByteArray TreeAsJson(const TDeviceTree &tree);
