/*
 * Checks how dotted OPC tags are cut, rewritten and split into elements, mostly by tables of
 * inputs with their expected results. The free functions are tested on plain strings. The tests of
 * TOPCTagHelper call Init, which replaces the helper's state, and then read that state through its
 * getters. DevicePathOf works out the device path from the tag alone, so it is held against
 * GetDeviceConc2, first on listed tags and then on generated ones.
 */
#include "model/OPCTagHelper.h"

#include <gtest/gtest.h>

namespace {

// CutBefore returns the text before the delimiter and leaves in its argument the text after it:
// "a].b].c" cut at "]." gives "a" and leaves "b].c". Without a match, or with an empty delimiter,
// the whole text is returned and nothing is left. Case counts.
TEST(CutBefore, CutsAtFirstOccurrenceAndKeepsTheRest)
{
    struct Case {
        QString text, delimiter, result, rest;
    } cases[] = {
        {"abc", "b", "a", "c"},  {"abc", "x", "abc", ""},        {"", "b", "", ""},
        {"abc", "", "abc", ""},  {"a].b].c", "].", "a", "b].c"}, {"abc", "c", "ab", ""},
        {"Abc", "a", "Abc", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + c.delimiter.toStdString());
        // A copy, because the call changes the string it is given and the row is const.
        QString text = c.text;
        EXPECT_EQ(CutBefore(text, c.delimiter), c.result);
        EXPECT_EQ(text, c.rest);
    }
}

// Each pair works on the result of the one before: "ab" becomes "bb" by the first pair and "cc" by
// the second. Within a pair the inserted text is not searched again, so "aba" with "a" to "aa"
// ends as "aabaa". An empty search text changes nothing.
TEST(ReplaceEach, AppliesPairsInOrderWithoutOverlap)
{
    // In the last row the dot that closes "D1." keeps D10 from being taken for D1.
    struct Case {
        QString text;
        QStringList from, to;
        QString expected;
    } cases[] = {
        {"a.b.c", {"."}, {"_"}, "a_b_c"},
        {"aaa", {"aa"}, {"b"}, "ba"},
        {"ab", {"a", "b"}, {"b", "c"}, "cc"},
        {"aba", {"a"}, {"aa"}, "aabaa"},
        {"abc", {""}, {"x"}, "abc"},
        {"", {"a"}, {"b"}, ""},
        {"Aa", {"a"}, {"b"}, "Ab"},
        {"DA.[s{x}].D1.V\r\nDA.[s{x}].D10.V",
         {"DA.[s{x}].D1."},
         {"DA.[t{x}].D1."},
         "DA.[t{x}].D1.V\r\nDA.[s{x}].D10.V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ReplaceEach(c.text, c.from, c.to), c.expected);
    }
}

// The closing brace is looked for after the opening one, so the first brace of "a}b{c}d" is plain
// text. An unclosed brace reaches to the end: "a{b" collapses to "a{...}".
TEST(ServerId, CollapseAndExpandReplaceOnlyTheFirstBracePair)
{
    const QString fixed = "{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}";
    struct Case {
        QString text, collapsed, expanded;
    } cases[] = {
        {"a{b}c", "a{...}c", "a" + fixed + "c"},
        {"a{b", "a{...}", "a" + fixed},
        {"a{b}c{d}e", "a{...}c{d}e", "a" + fixed + "c{d}e"},
        {"a}b{c}d", "a}b{...}d", "a}b" + fixed + "d"},
        {"a{}b", "a{...}b", "a" + fixed + "b"},
        {"abc", "abc", "abc"},
        {"DA.[srv1{...}].Pult1", "DA.[srv1{...}].Pult1", "DA.[srv1" + fixed + "].Pult1"},
        {"DA.[srv1", "DA.[srv1", "DA.[srv1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CollapseServerId(c.text), c.collapsed);
        // "{...}" is itself a brace pair, so collapsing a second time must give the same text.
        EXPECT_EQ(CollapseServerId(c.collapsed), c.collapsed);
        EXPECT_EQ(ExpandServerId(c.text), c.expanded);
    }
}

// Init collapses the braces before anything is stored, so the server id is absent from the
// elements as well as from FTag. HiLevel is the last index, 4 for five elements.
TEST(TOPCTagHelper, SplitsAFullTag)
{
    TOPCTagHelper helper;
    helper.Init("DA.[srv1{1234-ABCD}].Pult1.Line2.State");
    EXPECT_EQ(helper.FTag, "DA.[srv1{...}].Pult1.Line2.State");
    EXPECT_EQ(helper.FTags, QStringList({"DA", "[srv1{...}]", "Pult1", "Line2", "State"}));
    EXPECT_EQ(helper.HiLevel(), 4);
    // This path leaves out the last element and joins the rest with "~". GetDeviceConc keeps the
    // dots and ends with the controller, or just before it when given true.
    EXPECT_EQ(helper.GetDeviceConc2(), "DA~[srv1{...}]~Pult1~Line2");
    EXPECT_EQ(helper.GetController(), "Pult1");
    EXPECT_EQ(helper.GetDeviceConc(false), "DA.[srv1{...}].Pult1");
    EXPECT_EQ(helper.GetDeviceConc(true), "DA.[srv1{...}]");
    EXPECT_EQ(helper.Item(1), "[srv1{...}]");
    // An index outside the list, on either side, gives an empty string.
    EXPECT_EQ(helper.Get(-1), "");
    EXPECT_EQ(helper.Get(5), "");
}

// The getters may be called before Init: the element list is empty, which makes the last index -1.
TEST(TOPCTagHelper, EmptyBeforeFirstInit)
{
    TOPCTagHelper helper;
    EXPECT_EQ(helper.HiLevel(), -1);
    EXPECT_EQ(helper.ChannelNumber(), 0);
    EXPECT_EQ(helper.GetDeviceConc2(), "");
    EXPECT_EQ(helper.GetDeviceConc(false), "");
    EXPECT_EQ(helper.Get(0), "");
}

// Elements and device path of malformed and unusual tags; the fast scan path must agree.
TEST(TOPCTagHelper, ElementsAndDevicePathOfEdgeCases)
{
    // Dots inside the brackets do not split. The path drops the last element and then a "System"
    // left at its end, in that exact case. An empty element in the middle is kept, while a
    // trailing dot adds none.
    struct Case {
        QString tag;
        QStringList elements;
        QString path;
    } cases[] = {
        {"DA.[a.b.c.d{x}].Dev.V", {"DA", "[a.b.c.d{...}]", "Dev", "V"}, "DA~[a.b.c.d{...}]~Dev"},
        {"DA.[srv1{x}].Dev.System.Alarm",
         {"DA", "[srv1{...}]", "Dev", "System", "Alarm"},
         "DA~[srv1{...}]~Dev"},
        {"DA.[srv1{x}].System.Alarm", {"DA", "[srv1{...}]", "System", "Alarm"}, "DA~[srv1{...}]"},
        {"DA.[srv1{x}].Dev.system.Alarm",
         {"DA", "[srv1{...}]", "Dev", "system", "Alarm"},
         "DA~[srv1{...}]~Dev~system"},
        {"DA.[srv1{x}].V", {"DA", "[srv1{...}]", "V"}, "DA~[srv1{...}]"},
        {"", {}, ""},
        {"DA", {}, ""},
        {"DA.", {}, ""},
        {"DA.[srv1{x}]", {"DA"}, ""},
        {"DA.[srv1{x}].", {"DA"}, ""},
        {"X.Y.Z", {"X"}, ""},
        {"DA.[srv1{x}].Dev.", {"DA", "[srv1{...}]", "Dev"}, "DA~[srv1{...}]"},
        {"DA.[srv1{x}].Dev..V", {"DA", "[srv1{...}]", "Dev", "", "V"}, "DA~[srv1{...}]~Dev~"},
        {"DA.[srv1{x}]..V", {"DA", "[srv1{...}]", "", "V"}, "DA~[srv1{...}]~"},
        {" DA.[s{x}].Dev.V ", {" DA", "[s{...}]", "Dev", "V "}, " DA~[s{...}]~Dev"},
        {"DA.[s{x}].A~B.V", {"DA", "[s{...}]", "A~B", "V"}, "DA~[s{...}]~A~B"},
        {"DA.[s].Dev.V", {"DA", "[s]", "Dev", "V"}, "DA~[s]~Dev"},
        {"DA.[s{x.y].z}].Dev.V", {"DA", "[s{...}]", "Dev", "V"}, "DA~[s{...}]~Dev"},
        {"DA.[s{x", {"DA"}, ""},
        {"DA.[s{x}].Dev.System.", {"DA", "[s{...}]", "Dev", "System"}, "DA~[s{...}]~Dev"},
        {"DA.[s{x}].Пульт1.Линия.Сост",
         {"DA", "[s{...}]", "Пульт1", "Линия", "Сост"},
         "DA~[s{...}]~Пульт1~Линия"},
    };
    // One helper serves all the rows, so elements left over from the previous tag would show up as
    // a mismatch.
    TOPCTagHelper helper;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        helper.Init(c.tag);
        EXPECT_EQ(helper.FTags, c.elements);
        // A tag that stops after its bracket gives one element, not two: "DA.[srv1{x}]" yields
        // just "DA".
        EXPECT_NE(helper.FTags.size(), 2);
        EXPECT_EQ(helper.GetDeviceConc2(), c.path);
        EXPECT_EQ(DevicePathOf(c.tag), c.path);
    }
}

// Every tag over a small alphabet of the characters that matter to the split.
TEST(DevicePathOf, AgreesWithTheTagHelperOnAllShortTags)
{
    // "System" is one piece, so tags of few pieces reach the rule that drops it from the path.
    const QStringList pieces = {".", "]", "{", "}", "a", "System", "~"};
    TOPCTagHelper helper;
    std::vector<QString> tags = {""};
    // Each round adds one piece to the tags of the round before. Seven pieces and six rounds make
    // 7 + 49 + ... + 117649 = 137256 tags.
    for (int length = 0; length < 6; ++length) {
        std::vector<QString> longer;
        for (const QString &tag : tags)
            for (const QString &piece : pieces)
                longer.push_back(tag + piece);
        for (const QString &tag : longer) {
            helper.Init(tag);
            ASSERT_EQ(DevicePathOf(tag), helper.GetDeviceConc2()) << tag.toStdString();
        }
        tags = std::move(longer);
    }
}

// The digits must follow something else: "12345" gives 0. A number above the largest int also
// gives 0, as does a digit outside ASCII.
TEST(TOPCTagHelper, ChannelNumberReadsTheTrailingDigits)
{
    struct Case {
        QString tag;
        int channel;
    } cases[] = {
        {"DA.[s{x}].Dev.Chan12", 12},
        {"DA.[s{x}].Dev.Chan007", 7},
        {"DA.[s{x}].Dev.Chan", 0},
        {"12345", 0},
        {"", 0},
        {"Chan2147483647", 2147483647},
        {"Chan2147483648", 0},
        {"Chan99999999999999999999", 0},
        {"DA.[s{12}].Dev.V\u0661", 0},
    };
    TOPCTagHelper helper;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag.toStdString());
        helper.Init(c.tag);
        EXPECT_EQ(helper.ChannelNumber(), c.channel);
    }
}

} // namespace
