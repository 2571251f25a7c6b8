/*
 * Gathers the identifiers written in the map's tags, in one pass over its lines, under keys that
 * ignore letter case.
 */
#include "cli/ServerClassIds.h"

#include "model/DevicePaths.h"
#include "model/MapDocument.h"

QString ServerKey(const QString &protocol, const QString &host)
{
    // The line break keeps "ab", "c" apart from "a", "bc".
    return protocol.toCaseFolded() + u'\n' + host.toCaseFolded();
}

TServerClassIds ServerClassIds(const TMapDocument &map)
{
    TServerClassIds ids;
    for (int i = 0; i < map.Count(); ++i) {
        const QString line = map.Line(i);
        for (const QStringView tag : TagsOfLine(line)) {
            // protocol.[host{id}].…
            const qsizetype open = tag.indexOf(QStringLiteral(".["));
            if (open <= 0)
                continue;
            const qsizetype brace = tag.indexOf(u'{', open + 2);
            const qsizetype close = tag.indexOf(QStringLiteral("}]"), open + 2);
            // A missing "}]" gives -1, which is below brace. A "]" before the brace means the host
            // closed without an identifier: "DA.[srv1].x{1}]" is skipped.
            if (brace < 0 || close < brace || tag.sliced(open + 2, brace - open - 2).contains(u']'))
                continue;
            QStringList &seen = ids[ServerKey(tag.first(open).toString(),
                                              tag.sliced(open + 2, brace - open - 2).toString())];
            const QString id = tag.sliced(brace + 1, close - brace - 1).toString();
            // Unlike the key, identifiers differing only in letter case are both kept.
            if (!seen.contains(id))
                seen.append(id);
        }
    }
    return ids;
}
