/*
 * Builds the bytes of maps and configurations for the tests to write, and runs loads and closes
 * against a fake window whose replies are queued beforehand. Each test has its own temporary
 * folder, and the workflows share one editing state and one window, so a node can be looked up
 * only once a load has built the tree.
 */
#include "WorkflowFixture.h"
#include "Cp1251.h"

QByteArray Cp1251(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += ToCp1251(line) + "\r\n";
    return bytes;
}

QByteArray ConfigWith(const QStringList &serverAttributes)
{
    QByteArray servers;
    for (const QString &attributes : serverAttributes)
        servers += "<server " + attributes.toUtf8() + " enabled=\"1\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<opcclient OnlineTimeout=\"30\">\n"
           "<!-- сервера участка -->\n"
           "<opc_da_server_list>" +
           servers +
           "</opc_da_server_list>\n"
           "</opcclient>\n";
}

WorkflowTest::WorkflowTest() : FOldCurrent(QDir::currentPath())
{
    EXPECT_TRUE(FDir.isValid());
    QDir().mkpath(Settings());
    Window.BoxText = MapFile();
}

WorkflowTest::~WorkflowTest()
{
    // Runs before the members are destroyed, so the process is out of the temporary folder when
    // that is removed.
    QDir::setCurrent(FOldCurrent);
}

void WorkflowTest::Load(const std::vector<TMsgResult> &answers)
{
    Window.Answers.assign(answers.begin(), answers.end());
    RunLoad(State, Window);
    Window.ExpectScriptUsed();
}

bool WorkflowTest::Close(TMsgResult answer, const std::vector<QDateTime> &readings,
                         const std::vector<TMsgResult> &laterAnswers)
{
    Window.Answers.push_back(answer);
    // Answers are used in order, so the later ones go behind the save answer.
    Window.Answers.insert(Window.Answers.end(), laterAnswers.begin(), laterAnswers.end());
    ClockReads = 0;
    return RunClose(State, Window, [&] {
        if (ClockReads >= int(readings.size())) {
            // An extra reading fails the test but still gets a valid time, instead of reading past
            // the end.
            ADD_FAILURE() << "the clock was read more often than expected";
            return Moment();
        }
        return readings[size_t(ClockReads++)];
    });
}

QStringList WorkflowTest::Backups() const
{
    return QDir(BackupFolder()).entryList({QStringLiteral("*.conf")}, QDir::Files, QDir::Name);
}

QStringList WorkflowTest::Records() const
{
    return QDir(BackupFolder()).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QByteArray WorkflowTest::BackupBytes(const QString &name) const
{
    return ReadBytes(BackupFolder() + u'/' + name);
}

TDeviceNode *WorkflowTest::Node(const QStringList &texts) const
{
    return NodeAt(State.Tree, texts);
}
