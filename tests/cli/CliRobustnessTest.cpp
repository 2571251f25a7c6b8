// maptags-cli run as a process against what a real desktop throws at it: stopped at every step of
// its save (as a crash would stop it), two of them saving one pair at once, inputs that are not
// what they claim to be.
#include "FileBytes.h"
#include "files/NativeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct TOutcome {
    int ExitCode = -1; // -1: the process did not end by itself
    QString Err;
};

// How a save stopped by the fault seam ends: killed by a signal on POSIX systems, terminated
// with exit code 137 on Windows, which has no signals.
#ifdef _WIN32
constexpr int StoppedExitCode = 137;
#else
constexpr int StoppedExitCode = -1;
#endif

class CliRobustnessTest : public ::testing::Test {
protected:
    CliRobustnessTest()
    {
        const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR "/settings/");
        for (const char *name : {"map.conf", "opcclient.conf"})
            WriteBytes(Settings() + u'/' + QLatin1String(name),
                       ReadBytes(examples + QLatin1String(name)));
        OldMap = ReadBytes(Map());
        OldConfig = ReadBytes(Config());
    }

    QString Settings() const { return FDir.path() + QStringLiteral("/settings"); }
    // A path as the program shows it: with the system's own separators.
    static QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }
    QString Map() const { return Settings() + QStringLiteral("/map.conf"); }
    QString Config() const { return Settings() + QStringLiteral("/opcclient.conf"); }
    QString Backups() const { return Settings() + QStringLiteral("/backup"); }
    // The one file in the backup folder whose name starts with prefix.
    QString BackupNamed(const QString &prefix) const
    {
        const QStringList names =
            QDir(Backups()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(names.size(), 1) << names.join(u' ').toStdString();
        return names.isEmpty() ? QString() : Backups() + u'/' + names.first();
    }

    static QProcess *Start(const QStringList &arguments, const QString &fault = {})
    {
        auto *process = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        if (!fault.isEmpty())
            environment.insert(QStringLiteral("MAPTAGS_SAVE_FAULT"), fault);
        process->setProcessEnvironment(environment);
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(QStringLiteral(MAPTAGS_CLI), arguments);
        return process;
    }
    static TOutcome Finish(QProcess *process)
    {
        EXPECT_TRUE(process->waitForFinished(60000)) << process->errorString().toStdString();
        TOutcome outcome{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                         QString::fromUtf8(process->readAllStandardError())};
        delete process;
        return outcome;
    }
    static TOutcome Cli(const QStringList &arguments, const QString &fault = {})
    {
        return Finish(Start(arguments, fault));
    }

    QByteArray OldMap;
    QByteArray OldConfig;

private:
    QTemporaryDir FDir;
};

// A rename of a server changes both files; the save stops after each of its steps in turn. The
// next run (a list) resolves what it left: both files old before the second rename, both new
// from it on, no temporary and no shared backup left, and one message saying what was done.
TEST_F(CliRobustnessTest, EveryStepOfAStoppedSaveIsResolvedByTheNextRun)
{
    // A map larger than the pieces the content hash takes, so that the recovery, another
    // process, compares the hashes of whole pieces too.
    OldMap += QByteArray(3000, 'x').replace("x", "; ...................................\r\n");
    WriteBytes(Map(), OldMap);
    const QStringList rename = {QStringLiteral("rename-server"), Map(), QStringLiteral("srv-north"),
                                QStringLiteral("srv-n2")};
    // The files a save that is not stopped writes.
    ASSERT_EQ(Cli(rename).ExitCode, 0);
    const QByteArray newMap = ReadBytes(Map());
    const QByteArray newConfig = ReadBytes(Config());
    ASSERT_NE(newMap, OldMap);

    const QString none = QStringLiteral("Найдено прерванное сохранение: ни один файл не был "
                                        "заменен. Файлы остались прежними.\n");
    const QString temporaries =
        QStringLiteral("Удалены временные файлы:\n%1\n%2\n")
            .arg(Shown(Settings() + QStringLiteral("/.map.conf.maptags-new")),
                 Shown(Settings() + QStringLiteral("/.opcclient.conf.maptags-new")));
    const QString finished = QStringLiteral("Найдено прерванное сохранение: все файлы уже были "
                                            "записаны. Сохранение завершено");
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(QDir(Backups()).removeRecursively());
        WriteBytes(Map(), OldMap);
        WriteBytes(Config(), OldConfig);

        const TOutcome stopped = Cli(rename, QStringLiteral("stop:%1").arg(step));
        EXPECT_EQ(stopped.ExitCode, StoppedExitCode) << "the save was not stopped";
        const TOutcome next = Cli({QStringLiteral("list"), Map()});
        EXPECT_EQ(next.ExitCode, 0);

        const bool saved = step >= 7;
        EXPECT_EQ(ReadBytes(Map()), saved ? newMap : OldMap);
        EXPECT_EQ(ReadBytes(Config()), saved ? newConfig : OldConfig);
        QString told;
        switch (step) {
        case 2:
        case 3:
            told = none;
            break;
        case 4:
        case 5:
            told = none + temporaries;
            break;
        case 6:
            told = QStringLiteral("Найдено прерванное сохранение: файлы были заменены не все. "
                                  "Возвращены из резервных копий:\n%1 (из %2)\n"
                                  "Удалены временные файлы:\n%3\n")
                       .arg(Shown(Map()), Shown(BackupNamed(QStringLiteral("map_zobrit"))),
                            Shown(Settings() + QStringLiteral("/.opcclient.conf.maptags-new")));
            break;
        case 7:
            told = finished + QStringLiteral(", записан протокол изменений:\n") +
                   Shown(BackupNamed(QStringLiteral("changes_zobrit"))) + u'\n';
            break;
        case 8:
        case 9:
            told = finished + QStringLiteral(".\n");
            break;
        default:
            break;
        }
        // The program's message, quoted on one line of maptags-cli's own.
        if (!told.isEmpty())
            told = QStringLiteral("maptags-cli: \"") + told.chopped(1).replace(u'\n', u' ') +
                   QStringLiteral("\"\n");
        EXPECT_EQ(next.Err, told);
        if (saved)
            EXPECT_EQ(ReadBytes(BackupNamed(QStringLiteral("changes_zobrit"))),
                      "1. [srv-north{...}] --> [srv-n2{...}]\n");
        else
            EXPECT_EQ(QDir(Backups()).entryList({QStringLiteral("changes*")}), QStringList());
        EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("map.conf"), QStringLiteral("opcclient.conf")}));
        EXPECT_FALSE(QFileInfo::exists(Backups() + QStringLiteral("/.maptags-save")));
        for (const QString &file : {Map(), Config()})
            EXPECT_EQ(NativeInfo(file, true).Links, 1u) << "no backup shares the live file";
    }
}

// Whether a run's error says why its save was refused: the files changed since its load, or the
// other run saves them; on Windows also that the other run held a file open as it was read or
// about to be replaced.
bool Refused(const QString &error)
{
    QStringList reasons = {QStringLiteral("Файл изменен на диске"),
                           QStringLiteral("Файлы сохраняет другая программа")};
#ifdef _WIN32
    reasons += {QStringLiteral("Файл открыт другой программой"),
                QStringLiteral("Конфликт совместного доступа")};
#endif
    return std::any_of(reasons.cbegin(), reasons.cend(),
                       [&](const QString &reason) { return error.contains(reason); });
}

// Two runs rename different servers of one pair at nearly the same moment: each edit is either in
// the files, or its run was refused and said so; a run that reports success never lost its edit.
TEST_F(CliRobustnessTest, TwoWritersNeverLoseAnEditReportedAsSaved)
{
    QRandomGenerator random(21);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_TRUE(QDir(Backups()).removeRecursively());
        WriteBytes(Map(), OldMap);
        WriteBytes(Config(), OldConfig);

        QProcess *first = Start({QStringLiteral("rename-server"), Map(),
                                 QStringLiteral("srv-north"), QStringLiteral("srv-a")});
        QThread::msleep(random.bounded(300));
        QProcess *second = Start({QStringLiteral("rename-server"), Map(),
                                  QStringLiteral("srv-south"), QStringLiteral("srv-b")});
        const TOutcome outcomes[] = {Finish(first), Finish(second)};
        const char *hosts[] = {"srv-a", "srv-b"};

        int saved = 0;
        for (int i = 0; i < 2; ++i) {
            const bool present = ReadBytes(Config()).contains(QByteArray("host=\"") + hosts[i]) &&
                                 ReadBytes(Map()).contains(QByteArray("[") + hosts[i] + "{");
            if (outcomes[i].ExitCode == 0) {
                EXPECT_TRUE(present) << hosts[i] << " was reported saved and is lost";
                ++saved;
            } else {
                EXPECT_FALSE(present) << hosts[i];
                EXPECT_TRUE(Refused(outcomes[i].Err)) << outcomes[i].Err.toStdString();
            }
        }
#ifndef _WIN32
        // The lock serializes the two: the second loads what the first saved. On Windows each
        // may find the other holding a file open, the one reading as the other replaces, and
        // refuse: nothing is lost, and both say so.
        EXPECT_GE(saved, 1);
#endif
        EXPECT_EQ(QDir(Backups()).entryList({QStringLiteral("changes*")}).size(), saved);
    }
}

// A script that is no regular file or is too large is refused before it is read, as a file
// error; an argument
// keeps every character, so that the rename's rules see a leading U+FEFF and refuse it.
TEST_F(CliRobustnessTest, InputsAreTakenAsGivenAndBounded)
{
    const QString large = Settings() + QStringLiteral("/large-script");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1)); // sparse: no disk is used
    }
    // A device: one that never ends on POSIX systems, Windows' null device, which Qt does not
    // open by that name.
#ifdef _WIN32
    const QString device = QStringLiteral("NUL");
    const QString deviceError = QStringLiteral("maptags-cli: cannot read the script NUL: ");
#else
    const QString device = QStringLiteral("/dev/zero");
    const QString deviceError =
        QStringLiteral("maptags-cli: the script /dev/zero is not a regular file\n");
#endif
    const struct {
        QString script;
        QString error;
    } scripts[] = {
        {device, deviceError},
        {Settings(),
         QStringLiteral("maptags-cli: the script %1 is not a regular file\n").arg(Settings())},
        {large, QStringLiteral("maptags-cli: the script %1 is larger than 64 MiB\n").arg(large)},
    };
    for (const auto &c : scripts) {
        SCOPED_TRACE(c.script.toStdString());
        const TOutcome run = Cli({QStringLiteral("--script"), c.script, Map()});
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_TRUE(run.Err.startsWith(c.error)) << run.Err.toStdString();
    }

    const TOutcome bom = Cli({QStringLiteral("rename-server"), Map(), QStringLiteral("srv-north"),
                              QStringLiteral("\uFEFFsrv9")});
    EXPECT_EQ(bom.ExitCode, 1);
    EXPECT_EQ(bom.Err,
              QStringLiteral("maptags-cli: rename-server: \"Недопустимый символ. Имя не может "
                             "содержать невидимые символы форматирования и направления текста, "
                             "разделители строк и абзацев (U+FEFF)\"\n"
                             "maptags-cli: no file was written\n"));
    EXPECT_EQ(ReadBytes(Map()), OldMap);
}

// check names a host that opcclient.conf registers more than once.
TEST_F(CliRobustnessTest, CheckReportsADuplicatedHost)
{
    QByteArray config = OldConfig;
    const qsizetype list = config.indexOf("<opc_da_server_list>") + 20;
    config.insert(list, "\n    <server host=\"srv-south\"/>");
    WriteBytes(Config(), config);
    const TOutcome check = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(check.ExitCode, 1);
    QProcess process;
    process.start(QStringLiteral(MAPTAGS_CLI), {QStringLiteral("check"), Map()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(process.readAllStandardOutput())
                    .endsWith(QStringLiteral("servers registered more than once: srv-south\n")));
}

} // namespace
