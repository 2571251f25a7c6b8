#include "model/DevicePaths.h"
#include "CollatedDistinct.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

QCollator RussianCollator()
{
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QStringList PathsOf(const QStringList &lines)
{
    TMapDocument map;
    map.SetText(lines.join("\r\n"));
    return CollectDevicePaths(map, RussianCollator());
}

TEST(CollectDevicePaths, FindsEveryTagOfALineSortedAndDistinct)
{
    const QStringList repeated(100, "x <Tag>DA.[s{x}].Dev.V</Tag> y");
    struct Case {
        const char *name;
        QStringList lines, paths;
    } cases[] = {
        {"both forms",
         {"  <Tag>DA.[srv1{A}].Pult1.Line2.State</Tag> ",
          " |Tag|:|DA.[srv1{B}].Pult1.Line3.State| "},
         {"DA~[srv1{...}]~Pult1~Line2", "DA~[srv1{...}]~Pult1~Line3"}},
        {"same tag on 100 lines", repeated, {"DA~[s{...}]~Dev"}},
        {"case differs: first met stays",
         {"<Tag>DA.[s{x}].Dev.A</Tag>", "<Tag>DA.[s{x}].DEV.A</Tag>"},
         {"DA~[s{...}]~Dev"}},
        {"case differs: first met stays, other order",
         {"<Tag>DA.[s{x}].DEV.A</Tag>", "<Tag>DA.[s{x}].Dev.A</Tag>"},
         {"DA~[s{...}]~DEV"}},
        {"case differs with own sub-devices",
         {"<Tag>DA.[s{x}].Dev.Sub1.V</Tag>", "<Tag>DA.[s{x}].DEV.Sub2.V</Tag>"},
         {"DA~[s{...}]~Dev~Sub1", "DA~[s{...}]~DEV~Sub2"}},
        {"sorted, not in line order",
         {"<Tag>DA.[s{x}].B.V</Tag>", "<Tag>DA.[s{x}].A.V</Tag>"},
         {"DA~[s{...}]~A", "DA~[s{...}]~B"}},
        {"no Tag>", {"<Tag DA.[s{x}].D1.V </Tag>"}, {}},
        {"no Tag|:|", {"|Tag| DA.[s{x}].D1.V|"}, {}},
        {"no ].", {"<Tag>DA.[s{x}.D1.V</Tag>"}, {}},
        // Every tag of a line counts, whichever form and order.
        {"pipe after element",
         {"<Tag>DA.[s{x}].D1.V</Tag> |Tag|:|DA.[s{x}].D2.V|"},
         {"DA~[s{...}]~D1", "DA~[s{...}]~D2"}},
        {"pipe before element",
         {"|Tag|:|DA.[s{x}].D2.V| <Tag>DA.[s{x}].D1.V</Tag>"},
         {"DA~[s{...}]~D1", "DA~[s{...}]~D2"}},
        {"pipe without Tag|:| after element gives nothing of its own",
         {"<Tag>DA.[s{x}].D1.V</Tag> |Tag DA.[s{x}].D2.V|"},
         {"DA~[s{...}]~D1"}},
        {"second element tag, on another server",
         {"<Tag>DA.[s{x}].D1.V</Tag><Tag>DA.[t{x}].D2.V</Tag>"},
         {"DA~[s{...}]~D1", "DA~[t{...}]~D2"}},
        {"three tags, one without an end",
         {"|Tag|:|DA.[s{x}].A.V|<Tag>DA.[s{x}].B.V</Tag>|Tag|:|DA.[s{x}].C.V"},
         {"DA~[s{...}]~A", "DA~[s{...}]~B", "DA~[s{...}]~C"}},
        {"attributes: cut at a later Tag>, none here", {"<Tag id=1>DA.[s{x}].D1.V</Tag>"}, {}},
        {"attributes: cut at a later Tag>",
         {"<Tag id=1>x</Tag><Tag>DA.[s{x}].D1.V</Tag>"},
         {"<Tag>DA~[s{...}]~D1"}},
        {"element without end runs to the end of the line",
         {"<Tag>DA.[s{x}].D1.V"},
         {"DA~[s{...}]~D1"}},
        {"Tag in plain text before the element",
         {"Tags|Tag <Tag>DA.[s{x}].D1.V</Tag>", "TTag<Tag>DA.[s{x}].D2.V</Tag>"},
         {"DA~[s{...}]~D1", "DA~[s{...}]~D2"}},
        {"tilde inside an element", {"<Tag>DA.[s{x}].A~B.V</Tag>"}, {"DA~[s{...}]~A~B"}},
        {"System is left out", {"<Tag>DA.[s{x}].Dev.System.V</Tag>"}, {"DA~[s{...}]~Dev"}},
        {"too few elements", {"<Tag>DA.[s{x}].</Tag>", "|Tag|:|DA|"}, {}},
        {"no tag at all", {"plain text", "", "<Item>1</Item>"}, {}},
        {"Russian collation",
         {"<Tag>DA.[s{x}].Zeta.L.V</Tag>", "<Tag>DA.[s{x}].Пульт10.L.V</Tag>",
          "<Tag>DA.[s{x}].Пульт1.L.V</Tag>", "<Tag>DA.[s{x}].альфа.L.V</Tag>",
          "<Tag>DA.[s{x}].Альфа2.L.V</Tag>"},
#ifdef Q_OS_WIN
         // Windows puts Latin letters before Cyrillic ones in every locale.
         {"DA~[s{...}]~Zeta~L", "DA~[s{...}]~альфа~L", "DA~[s{...}]~Альфа2~L",
          "DA~[s{...}]~Пульт1~L", "DA~[s{...}]~Пульт10~L"}},
#else
         // ICU's Russian order puts Cyrillic letters first.
         {"DA~[s{...}]~альфа~L", "DA~[s{...}]~Альфа2~L", "DA~[s{...}]~Пульт1~L",
          "DA~[s{...}]~Пульт10~L", "DA~[s{...}]~Zeta~L"}},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathsOf(c.lines), c.paths);
    }
}

TEST(CollectDevicePaths, ConsecutiveTagsOfNearlyTheSamePathStayDistinct)
{
    // The scan knows a path equal to the one before it without hashing it. Under a collator that
    // tells letter case apart, every distinct byte string must come through, however little it
    // differs from the path before it.
    QCollator caseSensitive(QLocale(QLocale::Russian, QLocale::Russia));
    caseSensitive.setCaseSensitivity(Qt::CaseSensitive);
    const auto pathsOf = [&](const QStringList &lines) {
        TMapDocument map;
        map.SetText(lines.join("\r\n"));
        return CollectDevicePaths(map, caseSensitive);
    };
    struct Case {
        const char *name;
        QStringList lines, paths;
    } cases[] = {
        {"same bytes, other case",
         {"<Tag>DA.[s{x}].Dev.L.V</Tag>", "<Tag>DA.[s{x}].DEV.L.V</Tag>",
          "<Tag>DA.[s{x}].Dev.L.W</Tag>"},
         {"DA~[s{...}]~Dev~L", "DA~[s{...}]~DEV~L"}},
        {"a path, then its prefix",
         {"<Tag>DA.[s{x}].Dev.Sub.V</Tag>", "<Tag>DA.[s{x}].Dev.V</Tag>"},
         {"DA~[s{...}]~Dev", "DA~[s{...}]~Dev~Sub"}},
        {"a path, then one it is the prefix of",
         {"<Tag>DA.[s{x}].Dev.V</Tag>", "<Tag>DA.[s{x}].Dev1.V</Tag>"},
         {"DA~[s{...}]~Dev", "DA~[s{...}]~Dev1"}},
        {"differing only at the end",
         {"|Tag|:|DA.[s{x}].Пульт1.Линия1.V|", "|Tag|:|DA.[s{x}].Пульт1.Линия2.V|",
          "|Tag|:|DA.[s{x}].Пульт1.Линия2.W|"},
         {"DA~[s{...}]~Пульт1~Линия1", "DA~[s{...}]~Пульт1~Линия2"}},
        {"differing in one byte of the server, same length",
         {"<Tag>DA.[s1{x}].Dev.V</Tag><Tag>DA.[s2{x}].Dev.V</Tag>"},
         {"DA~[s1{...}]~Dev", "DA~[s2{...}]~Dev"}},
        {"back to an earlier path",
         {"<Tag>DA.[s{x}].B.V</Tag>", "<Tag>DA.[s{x}].A.V</Tag>", "<Tag>DA.[s{x}].B.W</Tag>",
          "<Tag>DA.[s{x}].A.W</Tag>"},
         {"DA~[s{...}]~A", "DA~[s{...}]~B"}},
        {"values of one device side by side, with brackets in their names",
         {"<Tag>DA.[s{x}].A.V}</Tag>", "<Tag>DA.[s{x}].A.W{</Tag>", "<Tag>DA.[s{x}].A.X]</Tag>",
          "<Tag>DA.[s{x}].A.</Tag>", "<Tag>DA.[s{x}].A.Y</Tag>"},
         {"DA~[s{...}]", "DA~[s{...}]~A"}},
        {"a tag without a path between repeats",
         {"<Tag>DA.[s{x}].A.V</Tag>", "<Tag>DA</Tag>", "<Tag>DA.[s{x}].A.W</Tag>"},
         {"DA~[s{...}]~A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pathsOf(c.lines), c.paths);
    }
}

TEST(CollectDevicePaths, ALargeMapScannedInTwoHalvesGivesWhatItsTagLinesAloneGive)
{
    // Over a megabyte, a map is scanned and collated in two halves side by side, and the two
    // sorted halves are merged. Its tag lines alone make a small map, scanned in one piece: the
    // paths must be the same, whichever half a path or its case variant was met in first.
    QStringList first, second;
    for (int i = 0; i < 1500; ++i) {
        first << QStringLiteral("<Tag>DA.[s{x}].Пульт%1.L.V</Tag>").arg(i * 7 % 1500);
        second << QStringLiteral("|Tag|:|DA.[s{y}].Пульт%1.L%2.V|").arg(i * 11 % 1500).arg(i % 3);
    }
    first << "<Tag>DA.[s{x}].Dev.S1.V</Tag>"
          << "<Tag>DA.[s{x}].b.V</Tag>";
    second << "<Tag>DA.[s{x}].DEV.S1.V</Tag>"
           << "<Tag>DA.[s{x}].B.V</Tag>"
           << "<Tag>DA.[s{x}].New.V</Tag>"
           << "<Tag>DA.[s{x}].NEW.V</Tag>"
           << "<Tag>DA.[s{x}].Пульт7.L.V</Tag>";
    const QStringList padding(30000,
                              QStringLiteral("<Line X1=\"10\" Y1=\"20\" Color=\"#FF00FF\"/>"));

    const QStringList large = PathsOf(first + padding + second);
    EXPECT_EQ(large, PathsOf(first + second));
    // The census of the tree's scan: both halves' tags, and the lines without a path in order.
    const QStringList unparsed = {"<Tag>DA</Tag>"};
    const QStringList lines = unparsed + first + padding + unparsed + second + unparsed;
    TMapDocument map;
    map.SetText(lines.join("\r\n"));
    TDeviceTree tree;
    const TTagCensus census = BuildDeviceTree(tree, map, RussianCollator());
    EXPECT_EQ(census.Tags, TakeTagCensus(map).Tags);
    EXPECT_EQ(census.Tags, first.size() + second.size());
    const int secondAt = int(first.size() + padding.size()) + 1;
    EXPECT_EQ(census.UnparsedLines, QList<int>({0, secondAt, secondAt + 1 + int(second.size())}));
    EXPECT_EQ(census.UnparsedLines, TakeTagCensus(map).UnparsedLines);
    EXPECT_EQ(large.size(), 1500 + 1500 + 3);
    EXPECT_TRUE(large.contains("DA~[s{...}]~Dev~S1"));
    EXPECT_FALSE(large.contains("DA~[s{...}]~DEV~S1"));
    EXPECT_TRUE(large.contains("DA~[s{...}]~b"));
    EXPECT_TRUE(large.contains("DA~[s{...}]~New"));
    EXPECT_FALSE(large.contains("DA~[s{...}]~NEW"));
}

TEST(CollectDevicePaths, ManyAsciiPathsAreOrderedAsTheCollatorsKeysOrderThem)
{
    // From 100,000 distinct paths of ASCII alone on, the paths are sorted by keys of their own
    // rather than by the collator's: the order, and which of two paths equal under the collator
    // stays (the first met), must not change. Letter case, punctuation, spaces, tabs and control
    // characters, in both halves of a map scanned in two.
    const QString stems[] = {"Dev",  "DEV",    "dev",    "a-b", "a_b", "A b", "#1",
                             "a\tb", "x\x01y", "X\x02Y", "z",   "Z!",  "(q)", "[r]"};
    QStringList lines;
    std::vector<QString> expected; // the paths, each as first met
    QSet<QString> seen;
    for (int i = 0; i < 130000; ++i) {
        const QString name = stems[i % std::size(stems)] + QString::number(i * 7919 % 60000);
        lines << QStringLiteral("<Tag>DA.[srv{x}].%1.V</Tag>").arg(name);
        const QString path = QStringLiteral("DA~[srv{...}]~") + name;
        if (!seen.contains(path)) {
            seen.insert(path);
            expected.push_back(path);
        }
    }
    const QStringList sorted =
        CollatedDistinct(QStringList(expected.begin(), expected.end()), RussianCollator());
    ASSERT_GE(expected.size(), size_t(100000));
    EXPECT_EQ(PathsOf(lines), sorted);
}

TEST(CollectDevicePaths, CaseVariantsBecomeSiblingDevicesInTheTree)
{
    const QStringList paths =
        PathsOf({"<Tag>DA.[s{x}].DEV.S2.V</Tag>", "<Tag>DA.[s{x}].Dev.S3.V</Tag>",
                 "<Tag>DA.[s{x}].Dev.S1.V</Tag>", "<Tag>DA.[s{x}].DEV.S4.V</Tag>"});
    TDeviceTree tree;
    BuildDeviceTree(tree, paths);
    const TDeviceNode *server = tree.FirstNode()->FirstChild();
    ASSERT_EQ(server->ChildCount(), 2);
    QStringList children;
    for (int row = 0; row < server->ChildCount(); ++row) {
        const TDeviceNode *device = server->Child(row);
        QStringList subs;
        for (int s = 0; s < device->ChildCount(); ++s)
            subs << device->Child(s)->Text();
        children << device->Text() + ":" + subs.join(',');
    }
    EXPECT_EQ(children, QStringList({"Dev:S1,S3", "DEV:S2,S4"}));
}

TEST(DevicePathCollator, UsesRussianWhenTheLocaleNamesNoLanguage)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(DevicePathCollator().locale().language(), QLocale::Russian);
    EXPECT_EQ(DevicePathCollator().caseSensitivity(), Qt::CaseInsensitive);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DevicePathCollator().locale().language(), QLocale::German);
    QLocale::setDefault(saved);
}

} // namespace
