/*
 * Runs whole sessions on a copy of the example settings and compares the files left on disk byte
 * for byte. Each test reads the map and configuration before loading, drives the load, edits and
 * close with scripted answers, then applies the expected change to its own saved bytes. Comparing
 * whole files this way also catches unwanted changes to lines the edits should not touch.
 */
#include "WorkflowFixture.h"

namespace {

// The demo in examples/, copied as scripts/run.sh copies it and opened as the program opens a
// map at start-up: from bin/, through the path box's initial text.
class DemoTest : public WorkflowTest {
protected:
    void SetUp() override
    {
        const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR);
        for (const QString &name :
             {QStringLiteral("settings/map.conf"), QStringLiteral("settings/opcclient.conf"),
              QStringLiteral("bin/README.txt")}) {
            WriteBytes(Root() + u'/' + name, ReadBytes(examples + u'/' + name));
        }
        // The copies come first because setCurrent returns false for a folder that does not exist.
        // The relative path below is resolved from here, so it leads to settings/map.conf under
        // Root().
        ASSERT_TRUE(QDir::setCurrent(Root() + QStringLiteral("/bin")));
        Window.BoxText = QStringLiteral("..\\settings\\map.conf");
    }
};

TEST_F(DemoTest, FirstLoadOffersToDeleteTheUnusedServerAndTheCloseSavesIt)
{
    const QByteArray map = ReadBytes(MapFile());
    const QByteArray config = ReadBytes(ConfigFile());
    Load({TMsgResult::OK});
    // Stops the test here on a wrong count, since the next check indexes the first box.
    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(Window.Boxes[0].Text,
              QStringLiteral("Обнаружены зарегистрированные ОРС-сервера, \r\nкоторые не настроены "
                             "на карте:\r\nsrv-old\r\nУдалить их из конфигурации?"));
    EXPECT_EQ(Window.Log, QStringList{QStringLiteral("1. Удален OPC-сервер: srv-old")});
    EXPECT_EQ(ChildTexts(State.Tree.FirstNode()),
              (QStringList{QStringLiteral("[10.0.12.7{...}]"), QStringLiteral("[srv-north{...}]"),
                           QStringLiteral("[srv-south{...}]")}));
    EXPECT_EQ(ChildTexts(Node({QStringLiteral("[srv-north{...}]")})),
              (QStringList{QStringLiteral("ДВИЛ-3"), QStringLiteral("Пульт1"),
                           QStringLiteral("Пульт10")}));

    // Accepting the deletion changed the configuration but not the map, so one time stamp is
    // enough: Moment() gives the backup name ending in 0509.
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("opcclient_zobrit231122140509.conf")});
    EXPECT_EQ(ReadBytes(BackupFolder() + QStringLiteral("/opcclient_zobrit231122140509.conf")),
              config);
    EXPECT_EQ(ReadBytes(MapFile()), map);
    // The deleted entry goes with its lines; everything else stays as it was.
    QByteArray withoutOld = config;
    const qsizetype start = withoutOld.indexOf("    <server host=\"srv-old\"");
    // Moves past the closing tag and its newline: sizeof counts 11 with the terminating null, less
    // 1 is 10 bytes. As start includes the indentation, whole lines are cut.
    const qsizetype end = withoutOld.indexOf("</server>", start) + int(sizeof "</server>\n") - 1;
    withoutOld.remove(start, end - start);
    EXPECT_EQ(ReadBytes(ConfigFile()), withoutOld);
}

TEST_F(DemoTest, RenameAndMoveReachTheFilesOnDisk)
{
    QByteArray map = ReadBytes(MapFile());
    QByteArray config = ReadBytes(ConfigFile());
    // Cancel keeps srv-old, so the rename is the one configuration difference expected at the end.
    Load({TMsgResult::Cancel});

    Window.Inputs = {QStringLiteral("srv-sever")};
    RunRename(State, Window, Node({QStringLiteral("[srv-north{...}]")}));
    Window.Answers = {TMsgResult::Yes};
    // The target is looked up by its new name, so the rename has to run first.
    RunMove(State, Window, Node({QStringLiteral("[srv-south{...}]"), QStringLiteral("ДВИЛ-7")}),
            Node({QStringLiteral("[srv-sever{...}]")}));
    Window.ExpectScriptUsed();
    EXPECT_EQ(Window.Log, (QStringList{QStringLiteral("1. [srv-north{...}] --> [srv-sever{...}]"),
                                       QStringLiteral("2. DA.[srv-south{...}].ДВИЛ-7 --> "
                                                      "DA.[srv-sever{...}].ДВИЛ-7")}));

    // Both files changed, so two moments are used in turn: the map's backup gets second 09, the
    // configuration's gets 10.
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf")}));
    // Both references to ДВИЛ-7 move, each with its own class identifier.
    map.replace("DA.[srv-north{", "DA.[srv-sever{");
    for (const QString &id : {Id, QStringLiteral("{2F0B7C15-94D8-4E6A-A0C3-5B81D9E4F372}")}) {
        const QByteArray before =
            Cp1251({QStringLiteral("DA.[srv-south") + id + QStringLiteral("].ДВИЛ-7.")}).chopped(2);
        // QByteArray::replace does nothing silently when the pattern is absent, so the single
        // match is checked first.
        ASSERT_EQ(map.count(before), 1);
        map.replace(before,
                    Cp1251({QStringLiteral("DA.[srv-sever") + id + QStringLiteral("].ДВИЛ-7.")})
                        .chopped(2));
    }
    EXPECT_EQ(ReadBytes(MapFile()), map);
    // Moving the device leaves the configuration alone; just the renamed host differs.
    config.replace("host=\"srv-north\"", "host=\"srv-sever\"");
    EXPECT_EQ(ReadBytes(ConfigFile()), config);
}

} // namespace
