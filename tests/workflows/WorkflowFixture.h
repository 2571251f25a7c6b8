#pragma once

#include "FakeWindow.h"
#include "FileBytes.h"
#include "NodeLookup.h"
#include "workflows/EditingState.h"
#include "workflows/Workflows.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <vector>

// The class identifier the program writes into maps, and one it does not know.
inline const QString Id = QStringLiteral("{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}");
inline const QString OtherId = QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000001}");

// Lines in windows-1251, each ended by CR LF: how the plant's maps are stored.
QByteArray Cp1251(const QStringList &lines);

// opcclient.conf with these server entries, each given as its attributes ("host=\"S1\"").
QByteArray ConfigWith(const QStringList &serverAttributes);

// A folder "settings" in a fresh temporary folder, a fake window whose path box names its
// map.conf, and the editing state the workflows work on.
class WorkflowTest : public ::testing::Test {
protected:
    WorkflowTest();
    ~WorkflowTest() override;

    QString Settings() const { return FDir.path() + QStringLiteral("/settings"); }
    QString MapFile() const { return Settings() + QStringLiteral("/map.conf"); }
    QString ConfigFile() const { return Settings() + QStringLiteral("/opcclient.conf"); }
    QString BackupFolder() const { return Settings() + QStringLiteral("/backup"); }
    QString Root() const { return FDir.path(); }

    void WriteMap(const QStringList &lines) { WriteBytes(MapFile(), Cp1251(lines)); }
    void WriteConfig(const QStringList &serverAttributes)
    {
        WriteBytes(ConfigFile(), ConfigWith(serverAttributes));
    }

    // Loads with the given answers to the load's questions; expects them all to be asked.
    void Load(const std::vector<TMsgResult> &answers = {});

    // A close answering the save question with `answer`; the clock gives `readings` in turn.
    // laterAnswers answer the questions that follow the save question. Returns whether the window
    // may close.
    bool Close(TMsgResult answer, const std::vector<QDateTime> &readings = {},
               const std::vector<TMsgResult> &laterAnswers = {});

    // Names of the copies (*.conf) in the backup folder, sorted.
    QStringList Backups() const;
    // Names of the records of changes (*.log) in the backup folder, sorted.
    QStringList Records() const;
    // The content of a file in the backup folder.
    QByteArray BackupBytes(const QString &name) const;

    // The node reached from the tree's first node by child texts: Node({"[S1{...}]", "D1"}).
    TDeviceNode *Node(const QStringList &texts) const;

    TEditingState State;
    TFakeWindow Window;
    int ClockReads = 0;

private:
    QTemporaryDir FDir;
    QString FOldCurrent;
};

// The question a load asks before it drops unsaved edits.
inline const TMessageBox DiscardEditsBox = {
    TMsgKind::Application,
    QStringLiteral("Есть несохраненные изменения. Отменить их и прочитать файлы заново?"),
    TMsgIcon::Question,
    TMsgButtons::YesNo,
    TMsgResult::No,
    TQuestion::DiscardEdits};

// A fixed moment: 23 November 2022, 14:05:09.
inline QDateTime Moment(int second = 9)
{
    return QDateTime(QDate(2022, 11, 23), QTime(14, 5, second));
}
