#include "model/DevicePaths.h"

#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"

#include <QLocale>
#include <map>
#include <unordered_set>

namespace {

// CutBefore on a view: the part before the first delimiter; text keeps what follows it, or
// becomes empty when the delimiter does not occur.
QStringView CutBeforeView(QStringView &text, QStringView delimiter)
{
    const qsizetype at = text.indexOf(delimiter);
    if (at < 0) {
        const QStringView whole = text;
        text = QStringView();
        return whole;
    }
    const QStringView before = text.first(at);
    text = text.sliced(at + delimiter.size());
    return before;
}

// Lets the set of paths already seen be searched with a view, without a copy.
struct TViewHash {
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
};

} // namespace

QStringView TagOfLine(QStringView line)
{
    // Most lines of a map carry no tag at all: one search tells.
    if (!line.contains(u"Tag"))
        return QStringView();
    QStringView rest = line;
    QStringView tag;
    if (rest.contains(u"<Tag")) {
        CutBeforeView(rest, u"Tag>");
        tag = CutBeforeView(rest, u"</Tag");
    }
    // A pipe form after the element form replaces its tag, even with an empty one.
    if (rest.contains(u"|Tag")) {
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

QStringList CollectDevicePaths(const TMapDocument &map, const QCollator &collator)
{
    // Exact repeats are dropped by hashing; each distinct path is collated once, in the order
    // it is first met, so the first of two paths equal under the collator stays.
    std::unordered_set<QString, TViewHash, std::equal_to<>> seen;
    std::map<QCollatorSortKey, QString> sorted;
    QString path, scratch;
    for (int i = 0; i < map.Count(); ++i) {
        const QStringView tag = TagOfLine(map.Line(i));
        if (tag.isEmpty())
            continue;
        DevicePathOf(tag, path, scratch);
        if (path.isEmpty() || seen.find(QStringView(path)) != seen.end())
            continue;
        const QString distinct(path.constData(), path.size()); // a copy of its own size
        seen.insert(distinct);
        sorted.try_emplace(collator.sortKey(distinct), distinct);
    }
    QStringList paths;
    paths.reserve(qsizetype(sorted.size()));
    for (auto &entry : sorted)
        paths.append(std::move(entry.second));
    return paths;
}
