#include "model/DevicePaths.h"

#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// indexOf for the short delimiters of the scan: the first character is found with Qt's
// vectorised character search, the rest compared in place.
qsizetype IndexOf(QStringView text, QStringView needle, qsizetype from = 0)
{
    for (qsizetype at = text.indexOf(needle[0], from); at >= 0;
         at = text.indexOf(needle[0], at + 1)) {
        if (text.size() - at < needle.size())
            return -1;
        qsizetype i = 1;
        while (i < needle.size() && text[at + i] == needle[i])
            ++i;
        if (i == needle.size())
            return at;
    }
    return -1;
}

// CutBefore on a view: the part before the first delimiter; text keeps what follows it, or
// becomes empty when the delimiter does not occur.
QStringView CutBeforeView(QStringView &text, QStringView delimiter)
{
    const qsizetype at = IndexOf(text, delimiter);
    if (at < 0) {
        const QStringView whole = text;
        text = QStringView();
        return whole;
    }
    const QStringView before = text.first(at);
    text = text.sliced(at + delimiter.size());
    return before;
}

} // namespace

QStringView TagOfLine(QStringView line)
{
    // Most lines of a map carry no tag at all: one search tells.
    const qsizetype firstTag = IndexOf(line, u"Tag");
    if (firstTag < 0)
        return QStringView();
    QStringView rest = line;
    QStringView tag;
    if (IndexOf(line, u"<Tag", std::max<qsizetype>(firstTag - 1, 0)) >= 0) {
        CutBeforeView(rest, u"Tag>");
        tag = CutBeforeView(rest, u"</Tag");
    }
    // A pipe form after the element form replaces its tag, even with an empty one.
    if (IndexOf(rest, u"|Tag") >= 0) {
        CutBeforeView(rest, u"Tag|:|");
        tag = CutBeforeView(rest, u"|");
    }
    return tag;
}

QCollator DevicePathCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QStringList CollectDevicePaths(const TMapDocument &map)
{
    return CollectDevicePaths(map, DevicePathCollator());
}

namespace {

// Calls visit(line index, device path) for every line that carries a tag, the path empty where
// the tag gives none; the path's storage is reused from line to line.
template <typename TVisit> void ForEachTaggedLine(const TMapDocument &map, TVisit &&visit)
{
    QString path, scratch;
    for (int i = 0; i < map.Count(); ++i) {
        const QStringView tag = TagOfLine(map.Line(i));
        if (tag.isEmpty())
            continue;
        DevicePathOf(tag, path, scratch);
        visit(i, path);
    }
}

} // namespace

QStringList CollectDevicePaths(const TMapDocument &map, const QCollator &collator)
{
    // Exact repeats are dropped by hashing, keeping the distinct paths in the order they are
    // first met; the set holds views of those strings, whose characters never move.
    QStringList distinct;
    {
        QSet<QStringView> seen;
        ForEachTaggedLine(map, [&](int, const QString &path) {
            if (path.isEmpty() || seen.contains(path))
                return;
            distinct.append(QString(path.constData(), path.size())); // a copy of its own size
            seen.insert(distinct.back());
        });
    }

    // Each distinct path is collated once. A stable sort keeps equal keys in the order met,
    // so the first of a run of paths equal under the collator is the one that stays.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(distinct.size()));
    for (const QString &path : std::as_const(distinct))
        keys.push_back(collator.sortKey(path));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });

    QStringList paths;
    paths.reserve(distinct.size());
    qsizetype kept = -1;
    for (const qsizetype at : order) {
        if (kept >= 0 && keys[kept].compare(keys[at]) == 0)
            continue;
        paths.append(std::move(distinct[at]));
        kept = at;
    }
    return paths;
}

TTagCensus TakeTagCensus(const TMapDocument &map)
{
    TTagCensus census;
    ForEachTaggedLine(map, [&](int line, const QString &path) {
        if (path.isEmpty())
            census.UnparsedLines.append(line);
        else
            ++census.Tags;
    });
    return census;
}
