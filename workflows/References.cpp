#include "workflows/References.h"

#include "model/OPCTagHelper.h"
#include "workflows/PathRules.h"

#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

// The class identifiers (braces left out) with which the map writes lead + identifier + tail,
// where lead ends in "{" and tail starts with "}": each text between a lead and the first "}"
// after it that the tail follows, once, in the order the map first holds it.
QStringList ClassIdsBetween(const TMapDocument &map, const QString &lead, const QString &tail)
{
    const TMapCodec &codec = map.Codec();
    const std::optional<QByteArray> leadBytes = codec.EncodeExactly(lead);
    const std::optional<QByteArray> tailBytes = codec.EncodeExactly(tail);
    if (!leadBytes || !tailBytes)
        return {};
    const QByteArray close = codec.Encode(u"}");
    const QByteArrayView bytes = map.Bytes();
    const qsizetype unit = codec.UnitBytes();
    // Where ASCII bytes are ASCII characters, and in UTF-16 on whole units, the "}" is found in
    // the bytes; a double-byte code page may hide its bytes inside other characters, so there the
    // line is decoded from the lead on.
    const bool bytesTell = codec.KeepsAscii() || unit == 2;

    QStringList ids;
    QSet<QByteArray> seen;         // the bytes of the identifiers found
    std::vector<QByteArray> known; // lead + identifier + tail, for the decoding path
    for (const qsizetype at : map.Find(lead)) {
        const int line = map.LineAt(at);
        const qsizetype lineEnd = map.LineStart(line) + map.LineBytes(line).size();
        const qsizetype from = at + leadBytes->size();
        if (bytesTell) {
            qsizetype closeAt = -1;
            for (qsizetype q = from; q + close.size() <= lineEnd; q += unit) {
                if (std::memcmp(bytes.data() + q, close.data(), size_t(close.size())) == 0) {
                    closeAt = q;
                    break;
                }
            }
            if (closeAt < 0)
                continue;
            if (lineEnd - closeAt < tailBytes->size() ||
                bytes.sliced(closeAt, tailBytes->size()) != *tailBytes)
                continue;
            const QByteArray id = bytes.sliced(from, closeAt - from).toByteArray();
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(codec.Decode(id));
            }
            continue;
        }
        const auto matchesKnown = [&](const QByteArray &reference) {
            return lineEnd - at >= reference.size() &&
                   bytes.sliced(at, reference.size()) == reference;
        };
        if (std::any_of(known.begin(), known.end(), matchesKnown))
            continue;
        const QString rest = codec.Decode(bytes.sliced(at, lineEnd - at));
        const qsizetype closeAt = rest.indexOf(u'}', lead.size());
        if (closeAt < 0 || !QStringView(rest).sliced(closeAt).startsWith(tail))
            continue;
        const QString id = rest.sliced(lead.size(), closeAt - lead.size());
        if (ids.contains(id))
            continue;
        ids.append(id);
        known.push_back(codec.Encode(QString(lead + id + tail)));
    }
    return ids;
}

} // namespace

QString TreePath(const TDeviceNode &node, const QString &name)
{
    QString path = name;
    for (const TDeviceNode *ancestor = node.Parent(); ancestor; ancestor = ancestor->Parent())
        path = ancestor->Text() + u'.' + path;
    return path;
}

TReferencePatterns PathPatterns(const TMapDocument &map, const QString &oldPath,
                                const QString &newPath)
{
    const qsizetype oldAt = oldPath.indexOf(ServerIdPlaceholder);
    const qsizetype newAt = newPath.indexOf(ServerIdPlaceholder);
    if (oldAt < 0 || newAt < 0)
        return {{oldPath, newPath}};
    // "{" ends the lead and "}" starts the tail, so that an identifier is what lies between.
    const qsizetype tailOffset = ServerIdPlaceholder.size() - 1;
    const QString oldLead = oldPath.left(oldAt + 1), oldTail = oldPath.mid(oldAt + tailOffset);
    const QString newLead = newPath.left(newAt + 1), newTail = newPath.mid(newAt + tailOffset);
    TReferencePatterns patterns;
    for (const QString &id : ClassIdsBetween(map, oldLead, oldTail))
        patterns.push_back({oldLead + id + oldTail, newLead + id + newTail});
    return patterns;
}

TReferencePatterns RenamePatterns(const TMapDocument &map, const TDeviceNode &node,
                                  const QString &newName)
{
    return WithNewName(NodePatterns(map, node), node, newName);
}

TReferencePatterns WithNewName(TReferencePatterns references, const TDeviceNode &node,
                               const QString &newName)
{
    for (TReferencePattern &pattern : references) {
        if (node.Level() == 1)
            pattern.New = ServerReferenceLead(newName);
        else
            pattern.New = pattern.Old.chopped(node.Text().size() + 1) + newName + u'.';
    }
    return references;
}

TReferencePatterns MovePatterns(const TMapDocument &map, const TDeviceNode &device,
                                const TDeviceNode &server)
{
    // A move names the protocol DA, whatever the tree shows above the servers.
    return PathPatterns(
        map, QStringLiteral("DA.") + device.Parent()->Text() + u'.' + device.Text() + u'.',
        QStringLiteral("DA.") + server.Text() + u'.' + device.Text() + u'.');
}

TReferencePatterns NodePatterns(const TMapDocument &map, const TDeviceNode &node)
{
    if (node.Level() == 1) {
        // Every class identifier at once: the host is all that changes.
        const QString reference = ServerReferenceLead(HostOfServerNode(node.Text()));
        return {{reference, reference}};
    }
    const QString path = TreePath(node, node.Text()) + u'.';
    return PathPatterns(map, path, path);
}

std::vector<int> ReferenceLines(const TMapDocument &map, const TReferencePatterns &patterns)
{
    std::vector<int> lines;
    for (const TReferencePattern &pattern : patterns) {
        for (const qsizetype at : map.Find(pattern.Old)) {
            const int line = map.LineAt(at);
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
        }
    }
    if (patterns.size() > 1) {
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
    return lines;
}

QList<std::pair<qsizetype, qsizetype>> ReferenceRuns(const QString &line,
                                                     const TReferencePatterns &patterns)
{
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (const TReferencePattern &pattern : patterns) {
        if (pattern.Old.isEmpty())
            continue;
        for (qsizetype at = line.indexOf(pattern.Old); at >= 0;
             at = line.indexOf(pattern.Old, at + pattern.Old.size()))
            runs.append({at, pattern.Old.size()});
    }
    std::sort(runs.begin(), runs.end());
    // Runs of two identifiers overlap only where one identifier holds the other's lead.
    QList<std::pair<qsizetype, qsizetype>> apart;
    for (const auto &run : runs) {
        if (apart.isEmpty() || run.first >= apart.back().first + apart.back().second)
            apart.append(run);
    }
    return apart;
}

QString RewrittenLine(const QString &line, const TReferencePatterns &patterns)
{
    QStringList olds, news;
    for (const TReferencePattern &pattern : patterns) {
        olds.append(pattern.Old);
        news.append(pattern.New);
    }
    return ReplaceEach(line, olds, news);
}
