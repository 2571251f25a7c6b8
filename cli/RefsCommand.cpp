#include "cli/RefsCommand.h"

#include "workflows/References.h"

#include <QJsonDocument>
#include <QJsonObject>

long long PrintReferences(const TMapDocument &map, const TDeviceNode &node, bool json,
                          std::FILE *out)
{
    const std::vector<int> lines = ReferenceLines(map, NodePatterns(map, node));
    if (json)
        std::fputs("[", out);
    bool first = true;
    // A line at a time: a busy server is named on hundreds of thousands of lines.
    for (const int line : lines) {
        if (json) {
            const QJsonObject entry{{QStringLiteral("line"), line + 1},
                                    {QStringLiteral("text"), map.Line(line)}};
            std::fputs(first ? "\n" : ",\n", out);
            std::fputs(QJsonDocument(entry).toJson(QJsonDocument::Compact).constData(), out);
        } else {
            std::fputs(QStringLiteral("%1: %2\n")
                           .arg(line + 1)
                           .arg(map.Line(line))
                           .toLocal8Bit()
                           .constData(),
                       out);
        }
        first = false;
    }
    if (json)
        std::fputs(lines.empty() ? "]\n" : "\n]\n", out);
    std::fflush(out);
    return static_cast<long long>(lines.size());
}
