/*
 * Exercises moving a device from one OPC server to another: which drops are accepted, what the
 * user is asked, and what the tree, the change log, the counter and the saved files hold
 * afterwards. A test puts the answers to the expected boxes into Window.Answers, runs the move on
 * nodes looked up by path, and compares the recorded boxes, log and tree with literal values. The
 * answers must be in place before RunMove, because the move asks its questions while it runs. Some
 * tests then call Close so that the written map can be compared byte for byte.
 */
#include "PlantFixture.h"

namespace {

const QString S1 = QStringLiteral("[S1{...}]");
const QString S10 = QStringLiteral("[S10{...}]");
const QString S2 = QStringLiteral("[S2{...}]");

// The text has to match to the character, line breaks included, since whole boxes are compared.
// The count is of map lines: moving D1 of S1 gives 3, for indexes 1, 2 and 4 of PlantMap.
TMessageBox Confirmation(const QString &shownSource, const QString &target, int lines)
{
    return {TMsgKind::TopMost,
            QStringLiteral("Выполнить перенос устройства: \r\n") + shownSource +
                QStringLiteral("\r\nна OPC-сервер:\r\n") + target +
                QStringLiteral("\r\n\r\nБудет изменено строк карты: ") + QString::number(lines),
            TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::Yes};
}

// Follows the confirmation when the target already has a device of that name. OK goes on with the
// merge, Cancel drops the whole move.
TMessageBox MergeQuestion(const QString &target, const QString &device)
{
    return {TMsgKind::TopMost,
            QStringLiteral("В OPC-сервере \r\n") + target +
                QStringLiteral("\r\nуже присутствует устройство с именем\r\n") + device +
                QStringLiteral("\r\n\r\nЕсли вы не хотите, чтобы после переноса устройства были "
                               "объединены,\r\nнеобходимо предварительно изменить имя "
                               "переносимого устройства.\r\n\r\nВыполнить перенос и склейку ?"),
            TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK};
}

using MoveTest = PlantTest;

TEST_F(MoveTest, AcceptsOnlyADeviceOverAnotherServer)
{
    TDeviceNode *protocol = State.Tree.FirstNode();
    TDeviceNode *server1 = Node({S1});
    TDeviceNode *server2 = Node({S2});
    TDeviceNode *device = Node({S1, QStringLiteral("D1")});
    TDeviceNode *subDevice = Node({S1, QStringLiteral("D1"), QStringLiteral("Line1")});
    struct {
        const char *Name;
        // Either pointer may be null, for a drag with no node or a drop over empty space, and both
        // cases must be plain refusals.
        TDeviceNode *Dragged, *Over;
        bool Accepted;
    } const cases[] = {
        {"device over another server", device, server2, true},
        {"device over its own server", device, server1, false},
        {"device over the protocol node", device, protocol, false},
        {"device over a device", device, Node({S2, QStringLiteral("Пульт1")}), false},
        {"device over a sub-device", device, subDevice, false},
        {"device over empty space", device, nullptr, false},
        {"server over a server", server1, server2, false},
        {"protocol node over a server", protocol, server2, false},
        {"sub-device over a server", subDevice, server2, false},
        {"nothing dragged", nullptr, server2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AcceptsDeviceDrop(c.Dragged, c.Over), c.Accepted);
    }
}

TEST_F(MoveTest, DeviceMovesWithItsSubDevicesAndTheMapFollows)
{
    TDeviceNode *device = Node({S1, QStringLiteral("D1")});
    Window.Answers = {TMsgResult::Yes};
    RunMove(State, Window, device, Node({S2}));
    Window.ExpectScriptUsed();

    EXPECT_EQ(Window.Boxes, std::vector{Confirmation(QStringLiteral("[S1{...}].D1"), S2, 3)});
    EXPECT_EQ(Window.Log, QStringList{QStringLiteral("1. DA.[S1{...}].D1 --> DA.[S2{...}].D1")});
    // The counter holds the number the next change will take: it starts at 1, this move was logged
    // as "1.", so it now stands at 2.
    EXPECT_EQ(State.ChangeCounter, 2);
    EXPECT_TRUE(State.MapChanged);
    EXPECT_FALSE(State.ConfigChanged);
    // The moved node goes after the children its new server already has.
    EXPECT_EQ(ChildTexts(Node({S2})),
              (QStringList{QStringLiteral("Пульт1"), QStringLiteral("D1")}));
    EXPECT_EQ(ChildTexts(Node({S2, QStringLiteral("D1")})),
              (QStringList{QStringLiteral("Line1"), QStringLiteral("Line2")}));
    EXPECT_EQ(ChildTexts(Node({S1})), (QStringList{QStringLiteral("A_B"), QStringLiteral("D10")}));

    // D10 stays under S1; the reference under another class identifier moves with its
    // identifier; the configuration is neither copied nor written.
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(MapFile()),
              Cp1251(PlantMapWith({{1, QStringLiteral("<Item><Tag>DA.[S2") + Id +
                                           QStringLiteral("].D1.Line1.State</Tag></Item>")},
                                   {2, QStringLiteral("<Item><Tag>DA.[S2") + Id +
                                           QStringLiteral("].D1.Line2.State</Tag></Item>")},
                                   {4, QStringLiteral("|Tag|:|DA.[S2") + OtherId +
                                           QStringLiteral("].D1.Line1.Alarm|")}})));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    // One backup only: the configuration was not changed, so no copy of it is made.
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
}

TEST_F(MoveTest, MergeWithANamesakeDeletesTheDraggedNode)
{
    TDeviceNode *device = Node({S10, QStringLiteral("D1")});
    Window.Answers = {TMsgResult::Yes, TMsgResult::OK};
    RunMove(State, Window, device, Node({S1}));
    Window.ExpectScriptUsed();

    EXPECT_EQ(Window.Boxes, (std::vector{Confirmation(QStringLiteral("[S10{...}].D1"), S1, 1),
                                         MergeQuestion(S1, QStringLiteral("D1"))}));
    EXPECT_EQ(Window.Log, QStringList{QStringLiteral("1. DA.[S10{...}].D1 --> DA.[S1{...}].D1")});
    // The server node itself stays in the tree, with no devices left under it.
    EXPECT_TRUE(ChildTexts(Node({S10})).isEmpty());
    EXPECT_EQ(ChildTexts(Node({S1})),
              (QStringList{QStringLiteral("A_B"), QStringLiteral("D1"), QStringLiteral("D10")}));
    // The dragged D1 had no sub-devices, so these two belong to the D1 that was under S1 all
    // along.
    EXPECT_EQ(ChildTexts(Node({S1, QStringLiteral("D1")})),
              (QStringList{QStringLiteral("Line1"), QStringLiteral("Line2")}));

    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMapWith({{5, QStringLiteral("|Tag|:|DA.[S1") + Id +
                                                                 QStringLiteral("].D1.State|")}})));
}

TEST_F(MoveTest, NamesakeTestMindsLetterCase)
{
    // No map line names d1, so it is put into the tree by hand. It differs from D1 in case alone:
    // the confirmation is the single box, and both nodes end up side by side.
    State.Tree.AddChild(Node({S2}), QStringLiteral("d1"));
    Window.Answers = {TMsgResult::Yes};
    RunMove(State, Window, Node({S1, QStringLiteral("D1")}), Node({S2}));
    Window.ExpectScriptUsed();
    EXPECT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(ChildTexts(Node({S2})),
              (QStringList{QStringLiteral("Пульт1"), QStringLiteral("d1"), QStringLiteral("D1")}));
}

TEST_F(MoveTest, RefusedOrCancelledMovesChangeNothing)
{
    const QString mapText = State.Map.Text();
    // No on the confirmation.
    Window.Answers = {TMsgResult::No};
    RunMove(State, Window, Node({S1, QStringLiteral("D1")}), Node({S2}));
    // Cancel on the merge question.
    Window.Answers = {TMsgResult::Yes, TMsgResult::Cancel};
    RunMove(State, Window, Node({S10, QStringLiteral("D1")}), Node({S1}));
    // Its own server: nothing is asked.
    RunMove(State, Window, Node({S1, QStringLiteral("D1")}), Node({S1}));
    Window.ExpectScriptUsed();
    // One box from the No, two from the Yes and Cancel, none from the drop on its own server. They
    // are counted here because ExpectNothingChanged clears the list.
    EXPECT_EQ(Window.Boxes.size(), 3u);
    // ExpectNothingChanged looks at the servers and at the children of S1, so those of S10 need
    // their own check.
    EXPECT_EQ(ChildTexts(Node({S10})), QStringList{QStringLiteral("D1")});
    ExpectNothingChanged(mapText);
}

TEST_F(MoveTest, EachCompletedMoveTakesTheNextNumber)
{
    // One script serves all three runs in order. The refused first run takes no number, so the
    // second is logged as "1." and the third as "2.".
    Window.Answers = {TMsgResult::No, TMsgResult::Yes, TMsgResult::Yes};
    RunMove(State, Window, Node({S1, QStringLiteral("D10")}), Node({S2}));
    RunMove(State, Window, Node({S1, QStringLiteral("D10")}), Node({S2}));
    // The device is looked up under S2, where the run before has put it.
    RunMove(State, Window, Node({S2, QStringLiteral("D10")}), Node({S10}));
    Window.ExpectScriptUsed();
    EXPECT_EQ(Window.Log,
              (QStringList{QStringLiteral("1. DA.[S1{...}].D10 --> DA.[S2{...}].D10"),
                           QStringLiteral("2. DA.[S2{...}].D10 --> DA.[S10{...}].D10")}));
    // Index 3 is the one map line that names D10. After two moves it holds the last server, with
    // the class identifier it had from the start.
    EXPECT_EQ(State.Map.Line(3), QStringLiteral("<Item><Tag>DA.[S10") + Id +
                                     QStringLiteral("].D10.State</Tag></Item>"));
}

} // namespace
