/*
 * Builds the small plant the edit tests start from, as a map and a configuration written to disk
 * and then loaded. The same texts serve as expected results: a test swaps in the lines it expects
 * to change and compares them with the saved file, or checks that nothing changed at all.
 */
#include "PlantFixture.h"

void PlantTest::SetUp()
{
    WriteMap(PlantMap());
    WriteBytes(ConfigFile(), PlantConfig());
    Load();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a tree
    // that lacks these nodes.
    ASSERT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1"), QStringLiteral("Line1")}),
              nullptr);
}

QStringList PlantTest::PlantMap()
{
    // Tests refer to these lines by index, from 0 for the comment line to 8 for the empty one, so
    // a new line belongs at the end.
    return {
        QStringLiteral("; Карта участка"),
        QStringLiteral("<Item><Tag>DA.[S1") + Id + QStringLiteral("].D1.Line1.State</Tag></Item>"),
        QStringLiteral("<Item><Tag>DA.[S1") + Id + QStringLiteral("].D1.Line2.State</Tag></Item>"),
        QStringLiteral("<Item><Tag>DA.[S1") + Id + QStringLiteral("].D10.State</Tag></Item>"),
        QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D1.Line1.Alarm|"),
        QStringLiteral("|Tag|:|DA.[S10") + Id + QStringLiteral("].D1.State|"),
        QStringLiteral("<Item><Tag>DA.[S2") + Id +
            QStringLiteral("].Пульт1.Линия.State</Tag></Item>"),
        QStringLiteral("|Tag|:|DA.[S1") + Id + QStringLiteral("].A_B.State|"),
        QString(),
    };
}

// Keys must be indexes that PlantMap has, 0 to 8, because the list is not extended.
QStringList PlantTest::PlantMapWith(const std::map<int, QString> &lines)
{
    QStringList map = PlantMap();
    for (const auto &[index, line] : lines)
        map[index] = line;
    return map;
}

QByteArray PlantTest::PlantConfig()
{
    return ConfigWith({QStringLiteral("host=\"S1\" clsid=\"") + Id + u'"',
                       QStringLiteral("host=\"S2\" clsid=\"") + Id + u'"'});
}

// Belongs at the end of a test: it clears the recorded boxes and runs the close.
void PlantTest::ExpectNothingChanged(const QString &mapTextBefore)
{
    EXPECT_EQ(State.Map.Text(), mapTextBefore);
    EXPECT_FALSE(State.MapChanged);
    EXPECT_FALSE(State.ConfigChanged);
    EXPECT_EQ(State.ChangeCounter, 1);
    EXPECT_TRUE(Window.Log.isEmpty());
    EXPECT_EQ(ChildTexts(State.Tree.FirstNode()),
              (QStringList{QStringLiteral("[S1{...}]"), QStringLiteral("[S10{...}]"),
                           QStringLiteral("[S2{...}]")}));
    EXPECT_EQ(ChildTexts(Node({QStringLiteral("[S1{...}]")})),
              (QStringList{QStringLiteral("A_B"), QStringLiteral("D1"), QStringLiteral("D10")}));
    // Nothing to save.
    Window.Boxes.clear();
    RunClose(State, Window);
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
}
