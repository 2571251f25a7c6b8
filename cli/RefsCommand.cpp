/*
 * Looks up the map lines that match a node's patterns, writes them one by one as text or JSON, and
 * returns their count, from which the session picks its exit code.
 */
#include "cli/RefsCommand.h"

#include "support/Console.h"
#include "workflows/References.h"

#include <QJsonDocument>
#include <QJsonObject>

long long PrintReferences(const TMapDocument &map, const TDeviceNode &node, bool json,
                          std::FILE *out)
{
    const std::vector<int> lines = ReferenceLines(map, NodePatterns(map, node));
    if (json)
        PrintBytes(out, "[");
    bool first = true;
    // A line at a time: a busy server is named on hundreds of thousands of lines.
    for (const int line : lines) {
        if (json) {
            const QJsonObject entry{{QStringLiteral("line"), line + 1},
                                    {QStringLiteral("text"), map.Line(line)}};
            // The separator goes before each entry, so none trails the last; no lines at all give
            // "[]".
            PrintBytes(out, first ? "\n" : ",\n");
            PrintUtf8(out, QJsonDocument(entry).toJson(QJsonDocument::Compact));
        } else {
            // The map's text is filled in last, so a "%1" inside it stays as it is.
            PrintText(out, QStringLiteral("%1: %2\n").arg(line + 1).arg(map.Line(line)));
        }
        first = false;
    }
    if (json)
        PrintBytes(out, lines.empty() ? "]\n" : "\n]\n");
    std::fflush(out);
    return static_cast<long long>(lines.size());
}
