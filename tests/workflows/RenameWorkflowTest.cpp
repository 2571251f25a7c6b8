#include "PlantFixture.h"

namespace {

const QString Caption = QStringLiteral("Переименовать элемент");

TMessageBox ErrorBox(const QString &text)
{
    return {TMsgKind::Application, text, TMsgIcon::Error, TMsgButtons::OK, TMsgResult::OK};
}

QString S1Line(const QString &rest)
{
    return QStringLiteral("DA.[S1") + Id + QStringLiteral("].") + rest;
}

// A rename that completes, and what the close then writes.
struct TRenameCase {
    const char *Name;
    QStringList Node; // path of texts from the protocol node
    QString Input;    // what the user types
    QString Prompt;   // the input query's prompt (the initial value is the prompt less ": ")
    QString NewText;  // the node's text afterwards
    QString LogLine;
    std::map<int, QString> MapLines; // changed lines of the plant map
    QByteArray Config;               // opcclient.conf after the close; empty: not saved
};

void PrintTo(const TRenameCase &c, std::ostream *os)
{
    *os << c.Name;
}

class RenameTest : public PlantTest, public ::testing::WithParamInterface<TRenameCase> {};

TEST_P(RenameTest, CompletedRenameIsLoggedAndSaved)
{
    const TRenameCase &c = GetParam();
    TDeviceNode *node = Node(c.Node);
    ASSERT_NE(node, nullptr);
    Window.Inputs = {c.Input};
    RunRename(State, Window, node);

    ASSERT_EQ(Window.Queries.size(), 1u);
    EXPECT_EQ(Window.Queries[0], (TInputQueryCall{Caption, c.Prompt, c.Prompt.chopped(2)}));
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(node->Text(), c.NewText);
    EXPECT_EQ(Window.Log, QStringList{c.LogLine});
    EXPECT_EQ(State.ChangeCounter, 2);
    EXPECT_TRUE(State.MapChanged);
    const bool server = c.Node.size() == 1;
    EXPECT_EQ(State.ConfigChanged, server);
    EXPECT_EQ(Window.HourglassTimes, 2) << "one for the load, one for the rename";
    EXPECT_EQ(Window.HourglassGuards, 0);

    Close(TMsgResult::OK, server ? std::vector{Moment(9), Moment(10)} : std::vector{Moment(9)});
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMapWith(c.MapLines)));
    EXPECT_EQ(ReadBytes(ConfigFile()), c.Config.isEmpty() ? PlantConfig() : c.Config);
    EXPECT_EQ(ReadBytes(BackupFolder() + QStringLiteral("/map_zobrit231122140509.conf")),
              Cp1251(PlantMap()));
    EXPECT_EQ(Backups(), server ? (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                               QStringLiteral("opcclient_zobrit231122140510.conf")})
                                : QStringList{QStringLiteral("map_zobrit231122140509.conf")});
}

const std::map<int, QString> S1RenamedToS3 = {
    {1, QStringLiteral("<Item><Tag>DA.[S3") + Id + QStringLiteral("].D1.Line1.State</Tag></Item>")},
    {2, QStringLiteral("<Item><Tag>DA.[S3") + Id + QStringLiteral("].D1.Line2.State</Tag></Item>")},
    {3, QStringLiteral("<Item><Tag>DA.[S3") + Id + QStringLiteral("].D10.State</Tag></Item>")},
    {4, QStringLiteral("|Tag|:|DA.[S3") + OtherId + QStringLiteral("].D1.Line1.Alarm|")},
    {7, QStringLiteral("|Tag|:|DA.[S3") + Id + QStringLiteral("].A_B.State|")},
};

std::map<int, QString> S1RenamedTo(const QString &host)
{
    std::map<int, QString> lines = S1RenamedToS3;
    for (auto &[index, line] : lines)
        line.replace(QStringLiteral("[S3{"), u'[' + host + u'{');
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameTest,
    ::testing::Values(
        // The entry of S1 takes the new host; S10 and the class identifiers stay.
        TRenameCase{"ServerToNewHost",
                    {QStringLiteral("[S1{...}]")},
                    QStringLiteral("S3"),
                    QStringLiteral("S1: "),
                    QStringLiteral("[S3{...}]"),
                    QStringLiteral("1. [S1{...}] --> [S3{...}]"),
                    S1RenamedToS3,
                    ConfigWith({QStringLiteral("host=\"S3\" clsid=\"") + Id + u'"',
                                QStringLiteral("host=\"S2\" clsid=\"") + Id + u'"'})},
        // A host keeps its dots.
        TRenameCase{"ServerToDottedAddress",
                    {QStringLiteral("[S1{...}]")},
                    QStringLiteral("10.0.0.5"),
                    QStringLiteral("S1: "),
                    QStringLiteral("[10.0.0.5{...}]"),
                    QStringLiteral("1. [S1{...}] --> [10.0.0.5{...}]"),
                    S1RenamedTo(QStringLiteral("10.0.0.5")),
                    ConfigWith({QStringLiteral("host=\"10.0.0.5\" clsid=\"") + Id + u'"',
                                QStringLiteral("host=\"S2\" clsid=\"") + Id + u'"'})},
        // No entry for S10: the configuration stays as it was but counts as changed.
        TRenameCase{"ServerWithoutEntry",
                    {QStringLiteral("[S10{...}]")},
                    QStringLiteral("S11"),
                    QStringLiteral("S10: "),
                    QStringLiteral("[S11{...}]"),
                    QStringLiteral("1. [S10{...}] --> [S11{...}]"),
                    {{5, QStringLiteral("|Tag|:|DA.[S11") + Id + QStringLiteral("].D1.State|")}},
                    {}},
        // D10 stays; the reference under another class identifier keeps its identifier.
        TRenameCase{
            "DeviceBesideD10",
            {QStringLiteral("[S1{...}]"), QStringLiteral("D1")},
            QStringLiteral("D2"),
            QStringLiteral("D1: "),
            QStringLiteral("D2"),
            QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].D2."),
            {{1, QStringLiteral("<Item><Tag>") + S1Line(QStringLiteral("D2.Line1.State")) +
                     QStringLiteral("</Tag></Item>")},
             {2, QStringLiteral("<Item><Tag>") + S1Line(QStringLiteral("D2.Line2.State")) +
                     QStringLiteral("</Tag></Item>")},
             {4, QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D2.Line1.Alarm|")}},
            {}},
        TRenameCase{"DeviceLetterCaseOnly",
                    {QStringLiteral("[S1{...}]"), QStringLiteral("D10")},
                    QStringLiteral("d10"),
                    QStringLiteral("D10: "),
                    QStringLiteral("d10"),
                    QStringLiteral("1. DA.[S1{...}].D10. --> DA.[S1{...}].d10."),
                    {{3, QStringLiteral("<Item><Tag>") + S1Line(QStringLiteral("d10.State")) +
                             QStringLiteral("</Tag></Item>")}},
                    {}},
        // Dots become "_"; the sibling Line2 stays.
        TRenameCase{
            "SubDeviceWithDots",
            {QStringLiteral("[S1{...}]"), QStringLiteral("D1"), QStringLiteral("Line1")},
            QStringLiteral("Ввод.1.А"),
            QStringLiteral("Line1: "),
            QStringLiteral("Ввод_1_А"),
            QStringLiteral("1. DA.[S1{...}].D1.Line1. --> DA.[S1{...}].D1.Ввод_1_А."),
            {{1, QStringLiteral("<Item><Tag>") + S1Line(QStringLiteral("D1.Ввод_1_А.State")) +
                     QStringLiteral("</Tag></Item>")},
             {4,
              QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D1.Ввод_1_А.Alarm|")}},
            {}},
        TRenameCase{"CyrillicDevice",
                    {QStringLiteral("[S2{...}]"), QStringLiteral("Пульт1")},
                    QStringLiteral("Пульт 2"),
                    QStringLiteral("Пульт1: "),
                    QStringLiteral("Пульт 2"),
                    QStringLiteral("1. DA.[S2{...}].Пульт1. --> DA.[S2{...}].Пульт 2."),
                    {{6, QStringLiteral("<Item><Tag>DA.[S2") + Id +
                             QStringLiteral("].Пульт 2.Линия.State</Tag></Item>")}},
                    {}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Renames that must change nothing and take no log number.
struct TRefusalCase {
    const char *Name;
    QStringList Node;
    std::optional<QString> Input; // nullopt: Cancel
    QString Error;                // the error box; empty: none
};

void PrintTo(const TRefusalCase &c, std::ostream *os)
{
    *os << c.Name;
}

class RenameRefusalTest : public PlantTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RenameRefusalTest, ChangesNothing)
{
    const TRefusalCase &c = GetParam();
    const QString mapText = State.Map.Text();
    Window.Inputs = {c.Input};
    if (!c.Error.isEmpty())
        Window.Answers = {TMsgResult::OK};
    RunRename(State, Window, Node(c.Node));
    Window.ExpectScriptUsed();

    EXPECT_EQ(Window.Queries.size(), 1u);
    if (c.Error.isEmpty()) {
        EXPECT_TRUE(Window.Boxes.empty());
    } else {
        EXPECT_EQ(Window.Boxes, std::vector{ErrorBox(c.Error)});
        EXPECT_EQ(Window.HourglassDuringBox, std::vector{true});
    }
    EXPECT_EQ(Window.HourglassGuards, 0);
    ExpectNothingChanged(mapText);
}

const QString Repeat = QStringLiteral("Повтор. Введенное значение уже используется");
const QString Empty = QStringLiteral("Пустое имя. Введите новое значение");
const QString Brackets =
    QStringLiteral("Недопустимый символ. Имя не может содержать символы [ ] { }");
QString Unstorable(const QString &character)
{
    return QStringLiteral("Недопустимый символ. Символ ") + character +
           QStringLiteral(" нельзя сохранить в кодировке файла карты");
}

// Characters that would change the map's structure: line breaks and other control characters,
// the delimiters of the tag forms and of device paths, spaces at either end.
QString Control(const char *codePoint)
{
    return QStringLiteral("Недопустимый символ. Имя не может содержать перевод строки, табуляцию "
                          "и другие управляющие символы (%1)")
        .arg(QString::fromLatin1(codePoint));
}
QString Invisible(const char *codePoint)
{
    return QStringLiteral("Недопустимый символ. Имя не может содержать невидимые символы "
                          "форматирования и направления текста, разделители строк и абзацев (%1)")
        .arg(QString::fromLatin1(codePoint));
}
QString Delimiter(const char *character)
{
    return QStringLiteral("Недопустимый символ. Имя не может содержать символ ") +
           QString::fromLatin1(character);
}
QString OuterSpace(const char *codePoint)
{
    return QStringLiteral("Недопустимый символ. Имя не может начинаться или заканчиваться пробелом "
                          "(%1)")
        .arg(QString::fromLatin1(codePoint));
}

const QStringList S1 = {QStringLiteral("[S1{...}]")};
const QStringList D1 = {QStringLiteral("[S1{...}]"), QStringLiteral("D1")};

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameRefusalTest,
    ::testing::Values(
        TRefusalCase{"Cancel", D1, std::nullopt, {}},
        TRefusalCase{"Unchanged", D1, QStringLiteral("D1"), {}},
        TRefusalCase{"ServerUnchanged", S1, QStringLiteral("S1"), {}},
        TRefusalCase{"Sibling", D1, QStringLiteral("D10"), Repeat},
        // A.B becomes A_B and meets the node itself.
        TRefusalCase{"DotsMeetTheNodeItself",
                     {QStringLiteral("[S1{...}]"), QStringLiteral("A_B")},
                     QStringLiteral("A.B"),
                     Repeat},
        TRefusalCase{"EmptyDevice", D1, QString(), Empty},
        TRefusalCase{"EmptyServer", S1, QString(), Empty},
        TRefusalCase{"Bracket", D1, QStringLiteral("D[1]"), Brackets},
        TRefusalCase{"BraceInServer", S1, QStringLiteral("S1{x"), Brackets},
        TRefusalCase{"ClosingBrace", D1, QStringLiteral("D}"), Brackets},
        TRefusalCase{"NotInTheMapsCodePage", D1, QStringLiteral("Пульт设备"),
                     Unstorable(QStringLiteral("设"))},
        TRefusalCase{"OutsideTheBasicPlane", S1, QStringLiteral("S\U0001F600"),
                     Unstorable(QStringLiteral("\U0001F600"))},
        TRefusalCase{"LatinAccent", D1, QStringLiteral("Café"), Unstorable(QStringLiteral("é"))},
        TRefusalCase{"PastedCellEndsInLineFeed", D1, QStringLiteral("D2\n"), Control("U+000A")},
        TRefusalCase{"LineBreakInServer", S1, QStringLiteral("S\r\n3"), Control("U+000D")},
        TRefusalCase{"PastedTab", D1, QStringLiteral("D\t2"), Control("U+0009")},
        TRefusalCase{"Nul", D1, QStringLiteral("D2") + QChar(0), Control("U+0000")},
        TRefusalCase{"Escape", S1, QStringLiteral("S\x1B"), Control("U+001B")},
        TRefusalCase{"Delete", D1, QStringLiteral("D\x7F"), Control("U+007F")},
        // The categories, not a list: C1 controls (U+0098 would pass as a byte of windows-1251),
        // format characters, line and paragraph separators, outside the basic plane too.
        TRefusalCase{"NextLine", D1, QStringLiteral("D\u00852"), Control("U+0085")},
        TRefusalCase{"C1Introducer", S1, QStringLiteral("S\u009B3"), Control("U+009B")},
        TRefusalCase{"C1InTheMapsCodePage", D1, QStringLiteral("D\u0098"), Control("U+0098")},
        TRefusalCase{"LineSeparator", D1, QStringLiteral("D\u20282"), Invisible("U+2028")},
        TRefusalCase{"ParagraphSeparator", S1, QStringLiteral("S\u2029"), Invisible("U+2029")},
        TRefusalCase{"RightToLeftOverride", D1, QStringLiteral("\u202ED2"), Invisible("U+202E")},
        TRefusalCase{"ByteOrderMarkInside", S1, QStringLiteral("S\uFEFF3"), Invisible("U+FEFF")},
        TRefusalCase{"LanguageTag", D1, QStringLiteral("D\U000E00012"), Invisible("U+E0001")},
        TRefusalCase{"Pipe", D1, QStringLiteral("D|2"), Delimiter("|")},
        // Line2's only tag would read D1.System.State, whose path ends at D1.
        TRefusalCase{"ReservedSystem",
                     {QStringLiteral("[S1{...}]"), QStringLiteral("D1"), QStringLiteral("Line2")},
                     QStringLiteral("System"),
                     QStringLiteral("Недопустимое имя. Имя System зарезервировано для системных "
                                    "значений")},
        TRefusalCase{"ElementEndInServer", S1, QStringLiteral("x</Tag>y"), Delimiter("<")},
        TRefusalCase{"GreaterThan", D1, QStringLiteral("D>2"), Delimiter(">")},
        TRefusalCase{"Tilde", D1, QStringLiteral("a~b"), Delimiter("~")},
        TRefusalCase{"TildeInServer", S1, QStringLiteral("S~3"), Delimiter("~")},
        TRefusalCase{"LeadingSpace", D1, QStringLiteral(" D2"), OuterSpace("U+0020")},
        TRefusalCase{"TrailingSpaceInServer", S1, QStringLiteral("S3 "), OuterSpace("U+0020")},
        TRefusalCase{"TrailingNoBreakSpace", D1, QStringLiteral("D2\u00A0"), OuterSpace("U+00A0")}),
    [](const auto &info) { return std::string(info.param.Name); });

using RenameEdgeTest = PlantTest;
using RenameDuplicateTest = WorkflowTest;

// A host registered twice is renamed in every entry: none is left to read as unused.
TEST_F(RenameDuplicateTest, ADuplicatedHostIsRenamedInEveryEntry)
{
    WriteMap({QStringLiteral("<Tag>DA.[S1") + Id + QStringLiteral("].D1.V</Tag>"),
              QStringLiteral("<Tag>DA.[S2") + Id + QStringLiteral("].D1.V</Tag>")});
    WriteConfig({QStringLiteral("host=\"S1\" n=\"1\""), QStringLiteral("host=\"S2\""),
                 QStringLiteral("host=\"S1\" n=\"2\"")});
    Load({TMsgResult::OK}); // the report of the duplicate
    Window.Inputs = {QStringLiteral("S9")};
    ASSERT_NE(RunRename(State, Window, Node({QStringLiteral("[S1{...}]")})), nullptr);
    EXPECT_EQ(State.Configuration->OwnerDocument()->SaveToBytes(),
              ConfigWith({QStringLiteral("host=\"S9\" n=\"1\""), QStringLiteral("host=\"S2\""),
                          QStringLiteral("host=\"S9\" n=\"2\"")}));

    // Onto a host that exists, every entry of the old one merges into it.
    Window.Inputs = {QStringLiteral("S2")};
    Window.Answers = {TMsgResult::OK}; // the merge
    ASSERT_NE(RunRename(State, Window, Node({QStringLiteral("[S9{...}]")})), nullptr);
    EXPECT_EQ(State.Configuration->OwnerDocument()->SaveToBytes(),
              ConfigWith({QStringLiteral("host=\"S2\"")}));
}

TEST_F(RenameEdgeTest, NoSelectionOrTheProtocolNodeAsksNothing)
{
    const QString mapText = State.Map.Text();
    RunRename(State, Window, nullptr);
    RunRename(State, Window, State.Tree.FirstNode());
    EXPECT_TRUE(Window.Queries.empty());
    EXPECT_EQ(Window.HourglassTimes, 1) << "only the load's";
    ExpectNothingChanged(mapText);
}

TEST_F(RenameEdgeTest, EachCompletedRenameTakesTheNextNumber)
{
    Window.Inputs = {std::nullopt, QStringLiteral("D2"), QStringLiteral("D10"),
                     QStringLiteral("S3")};
    Window.Answers = {TMsgResult::OK};
    RunRename(State, Window, Node(D1));                            // cancelled
    RunRename(State, Window, Node(D1));                            // 1
    RunRename(State, Window, Node({S1[0], QStringLiteral("D2")})); // refused: D10 is there
    RunRename(State, Window, Node(S1));                            // 2
    Window.ExpectScriptUsed();
    EXPECT_EQ(Window.Log, (QStringList{QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].D2."),
                                       QStringLiteral("2. [S1{...}] --> [S3{...}]")}));
    EXPECT_EQ(State.ChangeCounter, 3);
    // The device renamed first is found under the renamed server.
    EXPECT_EQ(ChildTexts(Node({QStringLiteral("[S3{...}]")})),
              (QStringList{QStringLiteral("A_B"), QStringLiteral("D2"), QStringLiteral("D10")}));
    EXPECT_EQ(State.Map.Line(1), QStringLiteral("<Item><Tag>DA.[S3") + Id +
                                     QStringLiteral("].D2.Line1.State</Tag></Item>"));
}

TEST_F(RenameEdgeTest, AServerTakingTheHostOfAnotherNodeMergesIntoItWhenTheUserAgrees)
{
    const TMessageBox question{
        TMsgKind::TopMost,
        QStringLiteral("На карте уже есть OPC-сервер\r\n[S2{...}]\r\n\r\nЕсли вы не хотите, "
                       "чтобы после переименования OPC-серверы были объединены,\r\nнеобходимо "
                       "выбрать другое имя.\r\n\r\nВыполнить переименование и склейку ?"),
        TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK};
    const QString before = State.Map.Text();
    Window.Inputs = {QStringLiteral("S2")};
    Window.Answers = {TMsgResult::Cancel};
    EXPECT_EQ(RunRename(State, Window, Node({QStringLiteral("[S10{...}]")})), nullptr);
    EXPECT_EQ(Window.Boxes, std::vector{question});
    ExpectNothingChanged(before);

    Window.Boxes.clear();
    Window.Inputs = {QStringLiteral("S2")};
    Window.Answers = {TMsgResult::OK};
    RunRename(State, Window, Node({QStringLiteral("[S10{...}]")}));
    EXPECT_EQ(Window.Boxes, std::vector{question});
    EXPECT_EQ(Window.Log, QStringList{QStringLiteral("1. [S10{...}] --> [S2{...}]")});
    // One node for S2, holding the devices of both, as the next load shows them.
    EXPECT_EQ(ChildTexts(State.Tree.FirstNode()),
              (QStringList{QStringLiteral("[S1{...}]"), QStringLiteral("[S2{...}]")}));
    EXPECT_EQ(ChildTexts(Node({QStringLiteral("[S2{...}]")})),
              (QStringList{QStringLiteral("Пульт1"), QStringLiteral("D1")}));
}

TEST_F(RenameEdgeTest, AUtf8MapTakesAnyCharacter)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    WriteBytes(MapFile(), bom + QStringLiteral("|Tag|:|DA.[S1%1].D1.State|\r\n").arg(Id).toUtf8());
    Load({TMsgResult::Cancel}); // S2 is not on this map
    Window.Boxes.clear();
    Window.Inputs = {QStringLiteral("设备")};
    RunRename(State, Window, Node(D1));
    EXPECT_TRUE(Window.Boxes.empty());
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(MapFile()),
              bom + QStringLiteral("|Tag|:|DA.[S1%1].设备.State|\r\n").arg(Id).toUtf8());
}

// A node the map names only in a form the rename does not look for: a server under another
// protocol. (A device under another class identifier is renamed with it.)
TEST_F(RenameEdgeTest, ARenameThatMatchesNoLineIsReportedAndChangesNothing)
{
    const QStringList map = {
        QStringLiteral("<Item><Tag>AE.[S5") + Id + QStringLiteral("].D1.State</Tag></Item>"),
        QStringLiteral("<Item><Tag>DA.[S1") + OtherId + QStringLiteral("].D7.State</Tag></Item>")};
    WriteMap(map);
    Load({TMsgResult::Cancel}); // S10 and S2 are not on this map
    const QByteArray config = ReadBytes(ConfigFile());
    struct Case {
        QStringList node; // from the first top-level node, AE
        bool underDa;
        QString input;
        QString message;
    } cases[] = {
        {{QStringLiteral("[S5{...}]")},
         false,
         QStringLiteral("S9"),
         QStringLiteral("На карте нет ссылок на DA.[S5{...}]. Имя не изменено")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        TDeviceNode *node = State.Tree.TopLevel(c.underDa ? 1 : 0);
        for (const QString &text : c.node)
            node = FindChildNode(State.Tree, node, text);
        ASSERT_NE(node, nullptr);
        const QString text = node->Text();
        Window.Boxes.clear();
        Window.Inputs = {c.input};
        Window.Answers = {TMsgResult::OK};
        RunRename(State, Window, node);
        Window.ExpectScriptUsed();
        EXPECT_EQ(Window.Boxes,
                  std::vector<TMessageBox>({{TMsgKind::Application, c.message, TMsgIcon::Warning,
                                             TMsgButtons::OK, TMsgResult::OK}}));
        EXPECT_EQ(node->Text(), text);
        EXPECT_TRUE(Window.Log.isEmpty());
        EXPECT_EQ(State.ChangeCounter, 1);
        EXPECT_FALSE(State.MapChanged);
        EXPECT_FALSE(State.ConfigChanged);
        EXPECT_EQ(State.Map.Text(), map.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }
    Window.Boxes.clear();
    RunClose(State, Window);
    EXPECT_TRUE(Window.Boxes.empty()) << "nothing to save";
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(map));
    EXPECT_EQ(ReadBytes(ConfigFile()), config);
}

} // namespace
