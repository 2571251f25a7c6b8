/*
 * Checks what a load of a map and its configuration leaves behind: the boxes shown, the log, the
 * marks of unsaved edits, the tree, the map lines and the configuration document. A test writes
 * the files through the fixture, loads the path held in Window.BoxText and then reads State and
 * Window, the two objects a load works on. Two parameterized tests cover the step at which a load
 * stops and the hosts it offers to delete; the single tests cover edits about to be dropped,
 * unreadable files and unusual paths. Window.Boxes and the counters gather over several loads, so
 * a test that checks them after a second load clears them first or counts both.
 */
#include "WorkflowFixture.h"
#include "model/Errors.h"

namespace {

// One map line in the element form, with rest holding the device and what follows it:
// ElementTag("S1", "D1.State") names device D1 of server S1, which the tree shows as DA,
// [S1{...}], D1.
QString ElementTag(const QString &host, const QString &rest)
{
    return QStringLiteral("<Item><Tag>DA.[") + host + Id + QStringLiteral("].") + rest +
           QStringLiteral("</Tag></Item>");
}

// The hosts in the order of the configuration's entries, repeated ones included, so a comparison
// also shows a changed order or a lost twin. The state must hold a document: the pointer is not
// checked.
QStringList Hosts(const TEditingState &state)
{
    QStringList hosts;
    const auto servers = state.Configuration->GetOpc_da_server_list();
    for (int i = 0; i < servers->Count(); ++i)
        hosts.append(servers->GetServer(i)->GetHost());
    return hosts;
}

// commaText goes in as it stands, so a caller passes hosts already quoted where the list needs it.
// The spaces and line breaks are part of the comparison.
QString Question(const QString &commaText)
{
    return QStringLiteral("Обнаружены зарегистрированные ОРС-сервера, \r\nкоторые не настроены на "
                          "карте:\r\n") +
           commaText + QStringLiteral("\r\nУдалить их из конфигурации?");
}

// The last field is not the answer given: the Cancel case expects this same box and answers it
// with Cancel.
TMessageBox QuestionBox(const QString &commaText)
{
    return {TMsgKind::Application, Question(commaText), TMsgIcon::Warning, TMsgButtons::OKCancel,
            TMsgResult::OK};
}

// How a load ends, by the step at which it stops. Before each case another folder has been
// loaded and edited, so that what a load keeps from the previous one shows.
enum class TEnd { NoConfig, NoMap, NoDevice, NothingToDelete, Cancel, Deleted };

// Name serves twice, as the printed value of the case and as the end of the test's name, so it
// must be unique in the suite and made of letters, digits and underscores.
struct TLoadCase {
    const char *Name;
    TEnd End;
};

// GoogleTest finds this overload by the argument's type. Without it a failure would print the raw
// bytes of the struct.
void PrintTo(const TLoadCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Puts a complete earlier load with pending edits in front of each case, so that a value the
// tested load forgets to reset, or resets too early, differs from the expected one.
class LoadStateTest : public WorkflowTest, public ::testing::WithParamInterface<TLoadCase> {
protected:
    QString OldFolder() const { return Root() + QStringLiteral("/old"); }

    // Loads old/map.conf and edits it as a rename would have.
    void LoadPrevious()
    {
        // Written by full path because WriteMap and WriteConfig serve the folder of the tested
        // load. The host S9 appears in no case below, so a leftover of this load is easy to
        // recognize.
        WriteBytes(OldFolder() + QStringLiteral("/map.conf"),
                   Cp1251({ElementTag(QStringLiteral("S9"), QStringLiteral("Old.State"))}));
        WriteBytes(OldFolder() + QStringLiteral("/opcclient.conf"),
                   ConfigWith({QStringLiteral("host=\"S9\"")}));
        // A load takes the map's path from the box and looks for opcclient.conf in the same
        // folder, so this one line selects both files.
        Window.BoxText = OldFolder() + QStringLiteral("/map.conf");
        Load();
        // Three nodes: DA, its server S9 and the device Old. The last part of the tag, State, gets
        // no node.
        ASSERT_EQ(State.Tree.Count(), 3);
        State.MapChanged = true;
        State.ConfigChanged = true;
        State.ChangeCounter = 7;
        Window.AppendLog(QStringLiteral("6. edit"));
        // From here on a load reads the files of the case, no longer those in the old folder.
        Window.BoxText = MapFile();
    }
};

// Each case prepares the files so that the load gets exactly as far as its TEnd, then checks
// everything the load may touch. The expected values are derived from that step instead of being
// listed for each case.
TEST_P(LoadStateTest, StateAfterTheLoadEnds)
{
    const TEnd end = GetParam().End;
    LoadPrevious();
    // Kept to tell afterwards whether the load put a new document in place or left the previous
    // one, which equal content alone would not show.
    const auto previousConfig = State.Configuration;
    const QString previousLoadedMap = State.LoadedMapPath;

    // Three lines: a comment, a tag in the element form and one in the form with bars. They name
    // S1 and S2, so both forms must be read for S2 not to be offered for deletion.
    const QStringList mapWithDevices = {
        QStringLiteral("; участок 1"),
        ElementTag(QStringLiteral("S1"), QStringLiteral("Пульт1.Линия2.State")),
        QStringLiteral("|Tag|:|DA.[S2") + Id + QStringLiteral("].ДВИЛ-3.System.Value|"),
    };
    // S5 is the host no map line names, and it stands between the other two so that its removal
    // must keep their order. NoMap gets this file too, otherwise it would stop at the
    // configuration.
    if (end != TEnd::NoConfig)
        WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S5\""),
                     QStringLiteral("host=\"S2\"")});
    // Two lines without a tag: the map is read, but no device comes out of it. NoConfig and NoMap
    // write no map at all.
    if (end == TEnd::NoDevice)
        WriteMap({QStringLiteral("; нет тегов"), QStringLiteral("<Item>Текст</Item>")});
    else if (end != TEnd::NoConfig && end != TEnd::NoMap)
        WriteMap(mapWithDevices);
    // Replaces the file written above. Without S5 there is nothing to ask, and the order S2, S1,
    // opposite to the map's, shows later that the document follows its file.
    if (end == TEnd::NothingToDelete)
        WriteConfig({QStringLiteral("host=\"S2\""), QStringLiteral("host=\"S1\"")});

    // The two lists run in parallel, one answer for each expected box.
    std::vector<TMessageBox> boxes;
    std::vector<TMsgResult> answers;
    switch (end) {
    case TEnd::NoConfig:
        boxes = {{TMsgKind::TopMost, QStringLiteral("Не найден файл:\r\n") + ConfigFile(),
                  TMsgIcon::Error, TMsgButtons::OK, TMsgResult::OK}};
        answers = {TMsgResult::OK};
        break;
    case TEnd::NoMap:
        // The doubled space and the space at the end belong to the message; tidying them here
        // would fail the comparison.
        boxes = {{TMsgKind::Application, QStringLiteral("Файл карты  не найден "), TMsgIcon::Error,
                  TMsgButtons::OK, TMsgResult::OK}};
        answers = {TMsgResult::OK};
        break;
    case TEnd::NoDevice:
        boxes = {{TMsgKind::Application, QStringLiteral("На карте нет настроенных примитивов"),
                  TMsgIcon::Information, TMsgButtons::OK, TMsgResult::OK}};
        answers = {TMsgResult::OK};
        break;
    // Only the question about the dropped edits is expected, and that is added to every case
    // below.
    case TEnd::NothingToDelete:
        break;
    case TEnd::Cancel:
        boxes = {QuestionBox(QStringLiteral("S5"))};
        answers = {TMsgResult::Cancel};
        break;
    case TEnd::Deleted:
        boxes = {QuestionBox(QStringLiteral("S5"))};
        answers = {TMsgResult::OK};
        break;
    }
    // The previous load's edits are dropped once the user agrees.
    boxes.insert(boxes.begin(), DiscardEditsBox);
    // Yes goes first, since the question about the edits comes before either file is looked at. In
    // the Cancel case the answers become Yes, Cancel.
    answers.insert(answers.begin(), TMsgResult::Yes);
    // LoadPrevious has already run a load through this window; what it recorded must not count as
    // part of this one.
    Window.Boxes.clear();
    Window.HourglassDuringBox.clear();
    Load(answers);

    EXPECT_EQ(Window.Boxes, boxes);
    // Guards the call of front() below, which is undefined on an empty list.
    ASSERT_FALSE(Window.HourglassDuringBox.empty());
    EXPECT_FALSE(Window.HourglassDuringBox.front()) << "not busy while the user decides";
    // Starts at 1 because entry 0 belongs to the question about the edits. In NothingToDelete
    // there is no further box and the loop does not run.
    for (size_t i = 1; i < Window.HourglassDuringBox.size(); ++i)
        EXPECT_TRUE(Window.HourglassDuringBox[i])
            << "the hourglass stays on while a load's box is open";
    // Every way out of the load must release the hourglass, the early stops included.
    EXPECT_EQ(Window.HourglassGuards, 0);

    const bool deleted = end == TEnd::Deleted;
    // The line "6. edit" of the previous load must be gone in all cases, and numbering starts
    // again at 1.
    EXPECT_EQ(Window.Log,
              deleted ? QStringList{QStringLiteral("1. Удален OPC-сервер: S5")} : QStringList{});
    // The counter falls from 7 back to 1, and one logged deletion moves it to 2.
    EXPECT_EQ(State.ChangeCounter, deleted ? 2 : 1);
    EXPECT_FALSE(State.MapChanged);
    // A load leaves unsaved changes only when it deletes a server; the files themselves are not
    // written by it.
    EXPECT_EQ(State.ConfigChanged, deleted);
    // Set even when the load stops at the missing configuration, unlike LoadedConfigPath, which is
    // checked below only for loads that read the map.
    EXPECT_EQ(State.ConfigPath, ConfigFile());

    // Relies on the order of TEnd, which follows the steps of a load: a new value must be put at
    // its step, or this test and the one for mapRead choose wrongly.
    const bool treeBuilt = end >= TEnd::NothingToDelete;
    if (treeBuilt) {
        EXPECT_EQ(Window.Expanded.last(), QStringLiteral("DA"));
        // S5 is registered but not on the map, so it has no node even after Cancel: the tree comes
        // from the map alone.
        EXPECT_EQ(ChildTexts(State.Tree.FirstNode()),
                  (QStringList{QStringLiteral("[S1{...}]"), QStringLiteral("[S2{...}]")}));
        EXPECT_EQ(ChildTexts(Node({QStringLiteral("[S2{...}]")})),
                  QStringList{QStringLiteral("ДВИЛ-3")});
    } else {
        // Also when the configuration is missing: the tree of the previous files must not
        // be edited under the new path.
        EXPECT_EQ(State.Tree.Count(), 0);
    }

    // NoDevice counts as read although it has no tree: its lines and its document replace the
    // previous ones.
    const bool mapRead = end >= TEnd::NoDevice;
    if (mapRead) {
        EXPECT_EQ(State.Map.Count(), end == TEnd::NoDevice ? 2 : 3);
        EXPECT_NE(State.Configuration, previousConfig);
        // Cancel and NoDevice keep all three hosts in file order. NoDevice never gets to the
        // question, so a map without devices cannot cost the configuration its servers.
        const QStringList hosts =
            end == TEnd::NothingToDelete ? QStringList{QStringLiteral("S2"), QStringLiteral("S1")}
            : deleted
                ? QStringList{QStringLiteral("S1"), QStringLiteral("S2")}
                : QStringList{QStringLiteral("S1"), QStringLiteral("S5"), QStringLiteral("S2")};
        EXPECT_EQ(Hosts(State), hosts);
        EXPECT_EQ(State.LoadedMapPath, MapFile());
        EXPECT_EQ(State.LoadedConfigPath, ConfigFile());
    } else {
        // The single line of old/map.conf. Lines, document and loaded paths change together or not
        // at all, so a stopped load leaves a matching set.
        EXPECT_EQ(State.Map.Count(), 1);
        EXPECT_EQ(State.Configuration, previousConfig);
        EXPECT_EQ(State.LoadedMapPath, previousLoadedMap);
    }
}

// One case for each value of TEnd. The last argument names the tests after the cases, which would
// otherwise end in a bare index.
INSTANTIATE_TEST_SUITE_P(ByStep, LoadStateTest,
                         ::testing::Values(TLoadCase{"NoConfiguration", TEnd::NoConfig},
                                           TLoadCase{"NoMap", TEnd::NoMap},
                                           TLoadCase{"NoDevice", TEnd::NoDevice},
                                           TLoadCase{"NothingToDelete", TEnd::NothingToDelete},
                                           TLoadCase{"Cancel", TEnd::Cancel},
                                           TLoadCase{"Deleted", TEnd::Deleted}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Which registered hosts the question lists, and what OK deletes.
struct TReconcileCase {
    const char *Name;
    QStringList Servers;     // attributes of the configuration's server entries
    QStringList MapHosts;    // hosts the map's tags name
    QString Listed;          // the comma text of the question; empty: no question
    QStringList Log;         // after OK
    QStringList HostsLeft;   // after OK
    // Left out by the cases that expect no such warning.
    QString Duplicated = {}; // the hosts the load reports as registered more than once
};

void PrintTo(const TReconcileCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Adds only the parameter; unlike LoadStateTest it starts from a fresh state, so no question about
// unsaved edits comes first.
class ReconcileTest : public WorkflowTest, public ::testing::WithParamInterface<TReconcileCase> {};

// Writes one tag line for each map host and one entry for each server, then loads once and answers
// every expected box with OK.
TEST_P(ReconcileTest, QuestionAndDeletions)
{
    const TReconcileCase &c = GetParam();
    QStringList lines;
    for (const QString &host : c.MapHosts)
        lines.append(ElementTag(host, QStringLiteral("Пульт1.State")));
    WriteMap(lines);
    WriteConfig(c.Servers);

    std::vector<TMessageBox> boxes;
    // The warning about repeated entries comes before the question and does not depend on it:
    // AllNamed has S3 twice and gets the warning alone.
    if (!c.Duplicated.isEmpty())
        boxes.push_back({TMsgKind::Application,
                         QStringLiteral("В файле\r\n%1\r\nнесколько записей с одним и тем же "
                                        "OPC-сервером: %2\r\nПереименование сервера изменит их "
                                        "все.")
                             .arg(QDir::toNativeSeparators(ConfigFile()), c.Duplicated),
                         TMsgIcon::Warning, TMsgButtons::OK, TMsgResult::OK});
    // Empty means that no question is asked. A sole server with an empty host does not end up
    // here, because its list is a pair of quotes, two characters long.
    if (c.Listed.isEmpty()) {
        Load(std::vector<TMsgResult>(boxes.size(), TMsgResult::OK));
        EXPECT_EQ(Window.Boxes, boxes);
        EXPECT_FALSE(State.ConfigChanged);
        return;
    }
    boxes.push_back(QuestionBox(c.Listed));
    Load(std::vector<TMsgResult>(boxes.size(), TMsgResult::OK));
    EXPECT_EQ(Window.Boxes, boxes);
    EXPECT_EQ(Window.Log, c.Log);
    // Each deleted entry takes one number, twins included: DuplicateHost logs two lines and leaves
    // the counter at 3.
    EXPECT_EQ(State.ChangeCounter, 1 + c.Log.size());
    EXPECT_TRUE(State.ConfigChanged);
    EXPECT_EQ(Hosts(State), c.HostsLeft);
}

// Hosts are compared whole and by letter case: S10 on the map does not keep S1, and s1 is neither
// S1 nor its twin. The question lists entries in file order, and a host with a space or a comma is
// quoted. An empty host adds nothing between the commas, so S7 and two empty ones give "S7,,",
// while an empty host alone is written as two quotes. An entry without a host attribute counts as
// one with an empty host.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    ::testing::Values(
        TReconcileCase{"AllNamed",
                       {QStringLiteral("host=\"S3\""), QStringLiteral("host=\"S3\""),
                        QStringLiteral("host=\"S1\"")},
                       {QStringLiteral("S1"), QStringLiteral("S3")},
                       {},
                       {},
                       {},
                       QStringLiteral("S3")},
        TReconcileCase{"NoServers", {}, {QStringLiteral("S1")}, {}, {}, {}},
        TReconcileCase{"PrefixIsNotTheHost",
                       {QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S10\"")},
                       {QStringLiteral("S10")},
                       QStringLiteral("S1"),
                       {QStringLiteral("1. Удален OPC-сервер: S1")},
                       {QStringLiteral("S10")}},
        TReconcileCase{"DuplicateHost",
                       {QStringLiteral("host=\"S2\""), QStringLiteral("host=\"S1\""),
                        QStringLiteral("host=\"S2\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("S2,S2"),
                       {QStringLiteral("1. Удален OPC-сервер: S2"),
                        QStringLiteral("2. Удален OPC-сервер: S2")},
                       {QStringLiteral("S1")},
                       QStringLiteral("S2")},
        // The deletions of a host are logged together, where the host is first listed.
        TReconcileCase{"InterleavedTwins",
                       {QStringLiteral("host=\"A\""), QStringLiteral("host=\"B\""),
                        QStringLiteral("host=\"S1\""), QStringLiteral("host=\"A\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("A,B,A"),
                       {QStringLiteral("1. Удален OPC-сервер: A"),
                        QStringLiteral("2. Удален OPC-сервер: A"),
                        QStringLiteral("3. Удален OPC-сервер: B")},
                       {QStringLiteral("S1")},
                       QStringLiteral("A")},
        TReconcileCase{"LetterCase",
                       {QStringLiteral("host=\"s1\""), QStringLiteral("host=\"S1\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("s1"),
                       {QStringLiteral("1. Удален OPC-сервер: s1")},
                       {QStringLiteral("S1")}},
        TReconcileCase{"QuotedHosts",
                       {QStringLiteral("host=\"my host\""), QStringLiteral("host=\"Юг,2\""),
                        QStringLiteral("host=\"S1\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("\"my host\",\"Юг,2\""),
                       {QStringLiteral("1. Удален OPC-сервер: my host"),
                        QStringLiteral("2. Удален OPC-сервер: Юг,2")},
                       {QStringLiteral("S1")}},
        TReconcileCase{"EmptyHostAmongOthers",
                       {QStringLiteral("host=\"S7\""), QStringLiteral("clsid=\"x\""),
                        QStringLiteral("host=\"S1\""), QStringLiteral("host=\"\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("S7,,"),
                       {QStringLiteral("1. Удален OPC-сервер: S7"),
                        QStringLiteral("2. Удален OPC-сервер: "),
                        QStringLiteral("3. Удален OPC-сервер: ")},
                       {QStringLiteral("S1")}},
        TReconcileCase{"OnlyAnEmptyHost",
                       {QStringLiteral("clsid=\"x\""), QStringLiteral("host=\"S1\"")},
                       {QStringLiteral("S1")},
                       QStringLiteral("\"\""),
                       {QStringLiteral("1. Удален OPC-сервер: ")},
                       {QStringLiteral("S1")}}),
    [](const auto &info) { return std::string(info.param.Name); });

using LoadTest = WorkflowTest;

// Only the servers of the DA node are registered in opcclient.conf, wherever that node sorts.
TEST_F(LoadTest, ReconciliationLooksAtTheServersOfDaWhereverItSorts)
{
    // The same host S1 under another root node, AE, which must not be mistaken for the servers of
    // DA.
    const QString ae =
        QStringLiteral("<Item><Tag>AE.[S1") + Id + QStringLiteral("].D1.V</Tag></Item>");
    // S2 is named under DA only. A check that took the first root node would see just S1 there and
    // offer S2 as well as S3.
    WriteMap({ae, ElementTag(QStringLiteral("S1"), QStringLiteral("D2.V")),
              ElementTag(QStringLiteral("S2"), QStringLiteral("D3.V"))});
    WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S2\""),
                 QStringLiteral("host=\"S3\"")});
    Load({TMsgResult::OK});
    // The condition that gives this test its meaning: DA is not the first node.
    ASSERT_EQ(State.Tree.FirstNode()->Text(), QStringLiteral("AE"));
    EXPECT_EQ(Window.Boxes, std::vector{QuestionBox(QStringLiteral("S3"))});
    EXPECT_EQ(Window.Log, QStringList{QStringLiteral("1. Удален OPC-сервер: S3")});
    EXPECT_EQ(Hosts(State), (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));

    // A map without DA tags names no registered server: nothing is offered (once the deletion
    // above may be dropped).
    WriteMap({ae});
    Window.Boxes.clear();
    // Yes answers the question about the deletion of S3, which is still unsaved. No second answer
    // is supplied, as no deletion may be offered.
    Load({TMsgResult::Yes});
    EXPECT_EQ(Window.Boxes, std::vector{DiscardEditsBox});
    EXPECT_FALSE(State.ConfigChanged);
    // S3 is back because the deletion was made only in memory and the file was never saved.
    EXPECT_EQ(Hosts(State),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
}

// A server that only a line's second tag names is in use: the load neither offers to delete it
// nor leaves its devices out of the tree, in either form and order.
TEST_F(LoadTest, EveryTagOfALineNamesAServerInUse)
{
    // Three maps of one line each: element form before bars, bars before element form, and the
    // element form twice. S2 is always the second tag.
    const QStringList lines[] = {
        {QStringLiteral("<Item><Tag>DA.[S1") + Id + QStringLiteral("].D1.V</Tag> |Tag|:|DA.[S2") +
         Id + QStringLiteral("].D2.V|</Item>")},
        {QStringLiteral("|Tag|:|DA.[S1") + Id + QStringLiteral("].D1.V| <Tag>DA.[S2") + Id +
         QStringLiteral("].D2.V</Tag>")},
        {QStringLiteral("<Tag>DA.[S1") + Id + QStringLiteral("].D1.V</Tag><Tag>DA.[S2") + Id +
         QStringLiteral("].D2.V</Tag>")},
    };
    for (const QStringList &map : lines) {
        SCOPED_TRACE(map.first().toStdString());
        WriteMap(map);
        WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S2\"")});
        Window.Boxes.clear();
        // No answers are needed, not even in later rounds, since none of these loads leaves an
        // edit behind.
        Load();
        EXPECT_TRUE(Window.Boxes.empty()) << "no server is offered for deletion";
        EXPECT_FALSE(State.ConfigChanged);
        // Node starts below DA, so the path begins with the server.
        EXPECT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);
        EXPECT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D2")}), nullptr);
    }
}

// Follows a deletion made by the load through to the disk, where closing with OK saves it.
TEST_F(LoadTest, DeletedServersAreGoneFromTheSavedConfigurationAndTheMapIsUntouched)
{
    const QStringList map = {ElementTag(QStringLiteral("S10"), QStringLiteral("Пульт1.State"))};
    WriteMap(map);
    WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S10\"")});
    // Read before the load, to be compared with the backup at the end.
    const QByteArray original = ReadBytes(ConfigFile());
    Load({TMsgResult::OK});

    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(ConfigFile()), ConfigWith({QStringLiteral("host=\"S10\"")}));
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(map));
    // Only the configuration is backed up. The map had no edits, so it is neither rewritten nor
    // copied.
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("opcclient_zobrit231122140509.conf")});
    EXPECT_EQ(ReadBytes(BackupFolder() + QStringLiteral("/opcclient_zobrit231122140509.conf")),
              original);
}

// Declining the deletion is not an edit, so the close has nothing to save and must not ask.
TEST_F(LoadTest, CancelKeepsTheConfigurationAndTheCloseAsksNothing)
{
    WriteMap({ElementTag(QStringLiteral("S10"), QStringLiteral("Пульт1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S10\"")});
    const QByteArray original = ReadBytes(ConfigFile());
    Load({TMsgResult::Cancel});
    EXPECT_EQ(Hosts(State), (QStringList{QStringLiteral("S1"), QStringLiteral("S10")}));

    Window.Boxes.clear();
    // Called directly, with no answers prepared, because no box may open.
    RunClose(State, Window);
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(ReadBytes(ConfigFile()), original);
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
}

// Unsaved edits are dropped only when the user agrees; No keeps everything and loads nothing.
TEST_F(LoadTest, LoadingAgainAsksBeforeItDropsTheEdits)
{
    WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\"")});
    Load();
    // One mark at a time: either of them alone must bring up the question.
    const struct {
        bool MapChanged, ConfigChanged;
    } edits[] = {{true, false}, {false, true}};
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.MapChanged ? "map edited" : "configuration edited");
        State.MapChanged = edit.MapChanged;
        State.ConfigChanged = edit.ConfigChanged;
        // Counter, unsaved lines and visible log agree on one edit numbered 3, so that a partial
        // reset shows in one of the checks.
        State.ChangeCounter = 4;
        State.UnsavedLogLines = {QStringLiteral("3. edit")};
        Window.Log = {QStringLiteral("3. edit")};
        const auto config = State.Configuration;
        // Someone else's map appears meanwhile: a declined load must not read it.
        WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D7.State"))});
        Window.Boxes.clear();
        Window.LogClears = 0;
        // A running total, so it is compared with its value before the declined load.
        const int hourglasses = Window.HourglassTimes;

        Load({TMsgResult::No});
        EXPECT_EQ(Window.Boxes, std::vector{DiscardEditsBox});
        EXPECT_EQ(Window.Boxes[0].Question, TQuestion::DiscardEdits);
        EXPECT_EQ(Window.Log, QStringList{QStringLiteral("3. edit")});
        EXPECT_EQ(Window.LogClears, 0);
        EXPECT_EQ(Window.HourglassTimes, hourglasses);
        EXPECT_EQ(State.ChangeCounter, 4);
        EXPECT_EQ(State.MapChanged, edit.MapChanged);
        EXPECT_EQ(State.ConfigChanged, edit.ConfigChanged);
        EXPECT_EQ(State.UnsavedLogLines, QStringList{QStringLiteral("3. edit")});
        EXPECT_EQ(State.Configuration, config);
        // The file already names D7, so finding D1 shows that the declined load did not read it.
        EXPECT_NE(NodeAt(State.Tree, {QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);

        Load({TMsgResult::Yes});
        // Two boxes, since the list was not cleared after the declined load.
        EXPECT_EQ(Window.Boxes, (std::vector{DiscardEditsBox, DiscardEditsBox}));
        EXPECT_TRUE(Window.Log.isEmpty());
        // Only the agreed load clears the log; the declined one left the count at 0.
        EXPECT_EQ(Window.LogClears, 1);
        EXPECT_EQ(State.ChangeCounter, 1);
        EXPECT_FALSE(State.MapChanged || State.ConfigChanged);
        EXPECT_TRUE(State.UnsavedLogLines.isEmpty());
        EXPECT_NE(NodeAt(State.Tree, {QStringLiteral("[S1{...}]"), QStringLiteral("D7")}), nullptr);

        // Nothing left to drop: no question.
        Window.Boxes.clear();
        Load();
        EXPECT_TRUE(Window.Boxes.empty());
        // Puts D1 back in the file and in the tree, because the next round expects to find it
        // after its declined load.
        WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
        Load();
    }
}

// A load the user already agreed to (a map chosen through the browse button) does not ask again.
TEST_F(LoadTest, ALoadAfterTheUserAgreedDoesNotAskAgain)
{
    WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\"")});
    Load();
    State.MapChanged = true;
    Window.Boxes.clear();
    // Passing Discarded skips the question but not the reset: the mark is cleared as after a Yes.
    RunLoad(State, Window, TUnsavedEdits::Discarded);
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_FALSE(State.MapChanged);
    // One clear for each of the two loads, the first included, although its log was empty.
    EXPECT_EQ(Window.LogClears, 2);
}

TEST_F(LoadTest, AnUnreadableConfigurationLeavesAnEmptyTreeAndNoDocument)
{
    WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\"")});
    Load();
    ASSERT_GT(State.Tree.Count(), 0);

    // Both elements are left open, so the file is there but cannot be parsed.
    WriteBytes(ConfigFile(), "<opcclient><opc_da_server_list>");
    EXPECT_ANY_THROW(RunLoad(State, Window));
    EXPECT_EQ(State.Tree.Count(), 0);
    // Unlike a missing configuration, which keeps the previous document, an unreadable one leaves
    // none.
    EXPECT_EQ(State.Configuration, nullptr);
    // The guard must be released while the exception passes through, or the window would stay
    // busy.
    EXPECT_EQ(Window.HourglassGuards, 0);
    EXPECT_TRUE(Window.Log.isEmpty());
    EXPECT_EQ(State.ChangeCounter, 1);
}

TEST_F(LoadTest, AnUnreadableMapKeepsThePreviousLinesButNoTree)
{
    WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\"")});
    Load();
    const QString loadedMap = State.LoadedMapPath;
    const auto config = State.Configuration;

    // A UTF-8 mark, then a broken sequence: C3 needs a following byte from 80 to BF, and 28 is not
    // one. The literal is split after the mark because D and A are hex digits and would be taken
    // into the escape.
    WriteBytes(MapFile(), "\xEF\xBB\xBF"
                          "DA.[S1"
                          "\xC3\x28");
    EXPECT_THROW(RunLoad(State, Window), EEncodingError);
    EXPECT_EQ(State.Tree.Count(), 0);
    EXPECT_EQ(State.Map.Count(), 1);
    // The configuration on disk is readable, yet the document stays the previous one, so that it
    // still belongs to the lines kept.
    EXPECT_EQ(State.Configuration, config);
    EXPECT_EQ(State.LoadedMapPath, loadedMap);
    EXPECT_EQ(Window.HourglassGuards, 0);
}

TEST_F(LoadTest, AMapPathWithoutFolderIsReadFromTheCurrentFolder)
{
    WriteMap({ElementTag(QStringLiteral("S1"), QStringLiteral("D1.State"))});
    WriteConfig({QStringLiteral("host=\"S1\"")});
    // Lets the bare name in the box resolve to the map just written.
    ASSERT_TRUE(QDir::setCurrent(Settings()));
    Window.BoxText = QStringLiteral("map.conf");
    Load();
    // ConfigPath follows the box and stays without a folder, while the loaded paths below are the
    // full ones and do not depend on the current folder.
    EXPECT_EQ(State.ConfigPath, QStringLiteral("opcclient.conf"));
    EXPECT_EQ(State.LoadedMapPath, MapFile());
    EXPECT_EQ(State.LoadedConfigPath, ConfigFile());
    EXPECT_EQ(State.Tree.Count(), 3);
}

TEST_F(LoadTest, AMapPathNamingAFolderFindsItsConfigurationButNoMap)
{
    // Needed to get past the configuration, which is looked up inside the named folder; without it
    // the load would stop one step earlier with another box.
    WriteConfig({QStringLiteral("host=\"S1\"")});
    Window.BoxText = QDir::toNativeSeparators(Settings());
    Load({TMsgResult::OK});
    EXPECT_EQ(State.ConfigPath, QDir::toNativeSeparators(ConfigFile()));
    EXPECT_EQ(State.Tree.Count(), 0);
    // Fatal, because the next check indexes the first box.
    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(Window.Boxes[0].Text, QStringLiteral("Файл карты  не найден "));
}

} // namespace
