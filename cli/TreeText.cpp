#include "cli/TreeText.h"

#include "cli/ServerClassIds.h"
#include "model/DeviceTree.h"
#include "workflows/EditingState.h"
#include "workflows/PathRules.h"
#include "workflows/ServerInventory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <vector>

// Both walks keep their own stack: a map can nest a path as deep as its longest tag.

namespace {

// Two spaces a level; past a depth no reader follows by eye, the level is written as a number,
// so that a pathologically deep tree does not print gigabytes of spaces.
QString Indent(int depth)
{
    constexpr int DeepestIndented = 32;
    if (depth <= DeepestIndented)
        return QString(2 * depth, u' ');
    return QString(2 * DeepestIndented, u' ') + QStringLiteral("(level %1) ").arg(depth);
}

} // namespace

void WriteTreeAsText(const TDeviceTree &tree, const std::function<void(const QString &)> &write)
{
    constexpr qsizetype Piece = 64 * 1024;
    QString text;
    std::vector<std::pair<const TDeviceNode *, int>> pending;
    for (int row = tree.TopLevelCount() - 1; row >= 0; --row)
        pending.emplace_back(tree.TopLevel(row), 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        text += Indent(depth);
        text += node->Text();
        text += u'\n';
        if (text.size() >= Piece) {
            write(text);
            text.clear();
        }
        for (int row = node->ChildCount() - 1; row >= 0; --row)
            pending.emplace_back(node->Child(row), depth + 1);
    }
    if (!text.isEmpty())
        write(text);
}

QString TreeAsText(const TDeviceTree &tree)
{
    QString text;
    WriteTreeAsText(tree, [&text](const QString &piece) { text += piece; });
    return text;
}

namespace {

// Whether Qt's JSON writer writes the text as its UTF-8 alone: no character it escapes (controls,
// quote, backslash) and no lone surrogate.
bool WrittenAsUtf8(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == u'"' || c == u'\\')
            return false;
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == text.size() ||
                !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        }
    }
    return true;
}

// A JSON string literal, quotes included, as Qt's own writer escapes it. Most texts need no
// escape and are written directly: a document for each of millions of nodes took most of the
// time of a large tree.
QByteArray JsonString(const QString &text)
{
    if (WrittenAsUtf8(text))
        return '"' + text.toUtf8() + '"';
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

} // namespace

void WriteTreeAsJson(const TEditingState &state, const std::function<void(QByteArrayView)> &write)
{
    const TDeviceTree &tree = state.Tree;
    const TServerClassIds classIds = ServerClassIds(state.Map);
    // A set: a map may name a hundred thousand servers that opcclient.conf lacks.
    const QStringList unregisteredList = UnregisteredServerHosts(state);
    const QSet<QString> unregisteredHosts(unregisteredList.begin(), unregisteredList.end());
    const TDeviceNode *da = OpcDaNode(tree);
    static const char *const kinds[] = {"protocol", "server", "device", "sub-device"};

    // Written by hand, compact, rather than through a QJsonDocument of the whole tree, whose
    // writer recurses once a level; handed on a megabyte at a time, so that a tree of millions of
    // nodes is never held as text beside itself.
    constexpr qsizetype HandedOnBytes = 1 << 20;
    QByteArray json = "[";
    std::vector<std::pair<const TDeviceNode *, int>> open; // a node and its next child's row
    const auto openNode = [&](const TDeviceNode *node, bool first) {
        const int level = node->Level();
        json += first ? "{" : ",{";
        json += "\"kind\":\"" + QByteArray(kinds[std::min(level, 3)]) +
                "\",\"name\":" + JsonString(node->Text());
        if (level == 1) {
            const TDeviceNode *protocol = node->Parent();
            const QString host =
                node->Text().startsWith(u'[') ? HostOfServerNode(node->Text()) : node->Text();
            json += ",\"host\":" + JsonString(host) + ",\"classIds\":[";
            const QStringList ids = classIds.value(ServerKey(protocol->Text(), host));
            for (qsizetype i = 0; i < ids.size(); ++i)
                json += (i == 0 ? "" : ",") + JsonString(ids[i]);
            const bool unregistered = protocol == da && unregisteredHosts.contains(host);
            json += QByteArray("],\"unregistered\":") + (unregistered ? "true" : "false");
        }
        json += ",\"children\":[";
        open.emplace_back(node, 0);
        if (json.size() >= HandedOnBytes) {
            write(json);
            json.resize(0);
        }
    };
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        openNode(tree.TopLevel(row), row == 0);
        while (!open.empty()) {
            auto &[node, nextRow] = open.back();
            if (nextRow < node->ChildCount()) {
                const int childRow = nextRow++;
                openNode(node->Child(childRow), childRow == 0);
            } else {
                json += "]}";
                open.pop_back();
            }
        }
    }
    json += "]\n";
    write(json);
}

QByteArray TreeAsJson(const TEditingState &state)
{
    QByteArray json;
    WriteTreeAsJson(state, [&json](QByteArrayView part) { json += part; });
    return json;
}
