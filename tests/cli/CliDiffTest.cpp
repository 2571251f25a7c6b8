// maptags-cli --diff: the unified diff it prints, applied with GNU patch -p0 to the files as they
// were, gives byte for byte the files the same edits write, in every encoding of the map.
#include "Cp1251.h"
#include "FileBytes.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Out stays raw bytes: the diff carries the map's lines in the map's own encoding, UTF-16
// included, and goes to patch unchanged. Only Err is decoded as text.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QString Err;
};

// The working folder matters to both programs run here: maptags-cli is given the bare name
// map.conf, and patch looks up the names in the diff's headers from there.
TRun RunProcess(const QString &program, const QStringList &arguments, const QString &folder,
                const QByteArray &input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    // Closes standard input once the queued bytes are written. patch reads its diff to the end of
    // input, so without this it would wait until the timeout.
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

// The demo map in another encoding and line-break form.
struct TMapForm {
    // Becomes the first half of a test name, so it may hold only letters and digits.
    const char *Name;
    // Takes the demo map's text with its \r\n breaks and returns the bytes of the file. A plain
    // function pointer, so the lambdas in the table can't capture anything.
    QByteArray (*Make)(const QString &text);
};

// Every form made here starts with a byte order mark, UTF-8 too. The result of encode refers to
// the encoder, so it is turned into bytes on return, while the encoder still exists.
QByteArray Encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

// Combined with each entry of Cases, so one more form here adds a test for every edit: five forms
// and five edits give 25 tests.
const TMapForm Forms[] = {
    {"Windows1251", [](const QString &text) -> QByteArray { return ToCp1251(text); }},
    {"Utf8",
     [](const QString &text) -> QByteArray { return Encoded(text, QStringConverter::Utf8); }},
    {"Utf16LE",
     [](const QString &text) -> QByteArray { return Encoded(text, QStringConverter::Utf16LE); }},
    {"Utf16BE",
     [](const QString &text) -> QByteArray { return Encoded(text, QStringConverter::Utf16BE); }},
    // Not the form the map is kept in: a save writes every line anew, and the diff says so.
    {"Utf8LfNoFinalBreak",
     [](const QString &text) -> QByteArray {
         // The breaks are shortened before the chop: the text then ends in a single \n, which
         // chop(1) removes whole. On \r\n the same chop would leave a stray \r behind.
         QString lf = text;
         lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
         lf.chop(1);
         return Encoded(lf, QStringConverter::Utf8);
     }},
};

// The arguments are split in two because the map stands between them: rename-server, then
// map.conf, then srv-north srv-east.
struct TDiffCase {
    const char *Name;
    QStringList Arguments; // before the map; a script's text replaces "SCRIPT"
    QStringList After;     // after the map
    // Plant writes it to edits.txt, the name the Script case passes after --script. Empty means
    // that no such file is made.
    QByteArray Script;
};

// Every edit has to change map.conf, as the test expects the diff to begin with that file. The new
// names must be writable in windows-1251 too; Њ is, though it is no Russian letter. The lines of
// the script build on each other: srv-north becomes srv-east, so the move names srv-east, and the
// rename after it looks for Пульт1 on srv-south, where the move merged it.
const TDiffCase Cases[] = {
    {"ServerRename",
     {QStringLiteral("rename-server")},
     {QStringLiteral("srv-north"), QStringLiteral("srv-east")}},
    {"DeviceRename",
     {QStringLiteral("rename-device")},
     {QStringLiteral("[srv-north{...}].ДВИЛ-3"), QStringLiteral("ДВИЛ-Њ3")}},
    {"SubDeviceRename",
     {QStringLiteral("rename-device")},
     {QStringLiteral("[srv-north{...}].Пульт1.Линия2"), QStringLiteral("Линия 2")}},
    {"MoveWithMerge",
     {QStringLiteral("--merge"), QStringLiteral("move-device")},
     {QStringLiteral("[srv-north{...}].Пульт1"), QStringLiteral("srv-south")}},
    {"Script",
     {QStringLiteral("--merge"), QStringLiteral("--script"), QStringLiteral("edits.txt")},
     {},
     "rename-server srv-north srv-east\n"
     "move-device \"[srv-east{...}].Пульт1\" srv-south\n"
     "rename-device \"[srv-south{...}].Пульт1.Ввод\" \"Ввод 1\"\n"
     "remove-unused-servers\n"
     "rename-server 10.0.12.7 10.0.12.8\n"},
};

class CliDiffTest : public ::testing::TestWithParam<std::tuple<TMapForm, TDiffCase>> {
protected:
    // A plant at root: the demo map in the form, the demo opcclient.conf, the script.
    static QString Plant(const QString &root, const TMapForm &form, const TDiffCase &edit)
    {
        const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR "/settings/");
        // The demo map is kept in windows-1251, so it is decoded first and each form encodes the
        // same text anew.
        const QString text = FromCp1251(ReadBytes(examples + QStringLiteral("map.conf")));
        const QString settings = root + QStringLiteral("/settings/");
        WriteBytes(settings + QStringLiteral("map.conf"), form.Make(text));
        WriteBytes(settings + QStringLiteral("opcclient.conf"),
                   ReadBytes(examples + QStringLiteral("opcclient.conf")));
        if (!edit.Script.isEmpty())
            WriteBytes(settings + QStringLiteral("edits.txt"), edit.Script);
        // Ends in a slash, so callers append bare file names to it.
        return settings;
    }
};

// Two equal plants are laid out. maptags-cli edits the first, patch applies the printed diff to
// the second, and both files must then agree byte for byte. Since the second plant is never
// touched by maptags-cli, a diff that leaves out or garbles a change shows up as a difference.
TEST_P(CliDiffTest, PatchOfTheOldFilesGivesWhatTheEditWrites)
{
    const auto &[form, edit] = GetParam();
    const QString patch = QStandardPaths::findExecutable(QStringLiteral("patch"));
#ifdef _WIN32
    if (patch.isEmpty())
        GTEST_SKIP() << "no patch.exe on PATH (Wine cannot hand the host's GNU patch a pipe)";
#endif
    // Outside Windows a system without patch fails the test instead of skipping it, so the
    // comparison can't drop out unnoticed.
    ASSERT_FALSE(patch.isEmpty()) << "GNU patch is missing: scripts/deps.sh installs it";

    QTemporaryDir edited, patched;
    const QString editedFolder = Plant(edited.path(), form, edit);
    const QString patchedFolder = Plant(patched.path(), form, edit);
    // For ServerRename this gives --diff rename-server map.conf srv-north srv-east; for Script,
    // --diff --merge --script edits.txt map.conf.
    const QStringList arguments = QStringList{QStringLiteral("--diff")} + edit.Arguments +
                                  QStringList{"map.conf"} + edit.After;

    // Has to come before the real run, which changes the files: both diffs must start from the
    // same old bytes to be comparable.
    const TRun dryRun =
        RunProcess(QStringLiteral(MAPTAGS_CLI),
                   QStringList{QStringLiteral("--dry-run")} + arguments, editedFolder);
    ASSERT_EQ(dryRun.ExitCode, 0) << dryRun.Err.toStdString();
    // The headers are plain ASCII whatever the map's encoding, UTF-16 included, and map.conf comes
    // before opcclient.conf.
    EXPECT_TRUE(dryRun.Out.startsWith("--- map.conf\n+++ map.conf\n@@ -"));
    const TRun written = RunProcess(QStringLiteral(MAPTAGS_CLI), arguments, editedFolder);
    ASSERT_EQ(written.ExitCode, 0) << written.Err.toStdString();
    // patch is fed the dry run's diff below, so this equality makes the result count for the diff
    // of the real run as well.
    EXPECT_EQ(written.Out, dryRun.Out);

    // -p0 takes the file names in the headers as they stand, and --batch keeps patch from stopping
    // to ask questions.
    const TRun applied = RunProcess(patch, {QStringLiteral("-p0"), QStringLiteral("--batch")},
                                    patchedFolder, dryRun.Out);
    // GNU patch exits with 1 when it rejects a hunk, so a hunk whose context does not fit stops
    // the test here.
    ASSERT_EQ(applied.ExitCode, 0) << applied.Out.toStdString() << applied.Err.toStdString();
    // opcclient.conf is compared for device edits too: a diff that changed it without need would
    // fail here.
    for (const char *name : {"map.conf", "opcclient.conf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(patchedFolder + QLatin1String(name)),
                  ReadBytes(editedFolder + QLatin1String(name)));
    }
}

INSTANTIATE_TEST_SUITE_P(FormsAndEdits, CliDiffTest,
                         ::testing::Combine(::testing::ValuesIn(Forms), ::testing::ValuesIn(Cases)),
                         [](const auto &info) {
                             // The form's name and then the edit's, for example
                             // Utf16LEServerRename; GoogleTest needs each name to be unique.
                             return std::string(std::get<0>(info.param).Name) +
                                    std::get<1>(info.param).Name;
                         });

// What the diff reads like, and where the report goes while standard output carries it.
TEST(CliDiffOutputTest, IsTheUnifiedDiffOfBothFilesWithTheReportOnStandardError)
{
    QTemporaryDir root;
    const QString settings = root.path() + QStringLiteral("/settings/");
    const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR "/settings/");
    QString map = FromCp1251(ReadBytes(examples + "map.conf"));
    // UTF-8, so the whole output, the map's lines included, can be decoded and compared as one
    // text.
    WriteBytes(settings + QStringLiteral("map.conf"), Encoded(map, QStringConverter::Utf8));
    WriteBytes(settings + QStringLiteral("opcclient.conf"), ReadBytes(examples + "opcclient.conf"));

    // The map is given by its full path and the process runs in another folder, yet the headers
    // expected below hold bare file names.
    const TRun run =
        RunProcess(QStringLiteral(MAPTAGS_CLI),
                   {QStringLiteral("--dry-run"), QStringLiteral("--diff"),
                    QStringLiteral("rename-server"), settings + QStringLiteral("map.conf"),
                    QStringLiteral("10.0.12.7"), QStringLiteral("10.0.12.8")},
                   root.path());
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QByteArray tag = "<Tag>DA.[10.0.12.";
    const QByteArray id = "{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].IP-концентратор.";
    EXPECT_EQ(
        QString::fromUtf8(run.Out),
        QString::fromUtf8(
            "--- map.conf\n+++ map.conf\n@@ -25,9 +25,9 @@\n"
            " Primitive|Type|:|Lamp|X|:|240|Y|:|290|Tag|:|DA.[srv-south{2F0B7C15-94D8-4E6A-"
            "A0C3-5B81D9E4F372}].ДВИЛ-7.Канал2.Value|Color|:|clLime|\r\n"
            " \r\n"
            " ; Связь с IP-концентратором\r\n"
            "-<Primitive Type=\"Lamp\" X=\"40\" Y=\"400\"><Caption>Концентратор</Caption>" +
            tag + "7" + id +
            "Порт1.State</Tag></Primitive>\r\n"
            "-<Primitive Type=\"Lamp\" X=\"40\" Y=\"430\"><Caption>Концентратор</Caption>" +
            tag + "7" + id +
            "Порт2.State</Tag></Primitive>\r\n"
            "-Primitive|Type|:|Lamp|X|:|40|Y|:|460|Tag|:|DA.[10.0.12.7" +
            id +
            "System.Link|Color|:|clLime|\r\n"
            "+<Primitive Type=\"Lamp\" X=\"40\" Y=\"400\"><Caption>Концентратор</Caption>" +
            tag + "8" + id +
            "Порт1.State</Tag></Primitive>\r\n"
            "+<Primitive Type=\"Lamp\" X=\"40\" Y=\"430\"><Caption>Концентратор</Caption>" +
            tag + "8" + id +
            "Порт2.State</Tag></Primitive>\r\n"
            "+Primitive|Type|:|Lamp|X|:|40|Y|:|460|Tag|:|DA.[10.0.12.8" +
            id +
            "System.Link|Color|:|clLime|\r\n"
            " <Primitive Type=\"Text\" X=\"240\" Y=\"400\"><Caption>Дежурный: тел. "
            "2-17</Caption><Tag></Tag></Primitive>\r\n"
            " \r\n"
            " [End]\r\n"
            "--- opcclient.conf\n+++ opcclient.conf\n@@ -13,7 +13,7 @@\n"
            "     <server host=\"srv-old\" catid=\"{3A9E61C0-27B4-4F1D-8E55-C0D2B6A41F08}\" "
            "clsid=\"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}\" enabled=\"0\" "
            "reconnect=\"10000\">\n"
            "       <authInfo/>\n"
            "     </server>\n"
            "-    <server host=\"10.0.12.7\" catid=\"{3A9E61C0-27B4-4F1D-8E55-C0D2B6A41F08}\" "
            "clsid=\"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}\" enabled=\"1\" "
            "reconnect=\"5000\">\n"
            "+    <server host=\"10.0.12.8\" catid=\"{3A9E61C0-27B4-4F1D-8E55-C0D2B6A41F08}\" "
            "clsid=\"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}\" enabled=\"1\" "
            "reconnect=\"5000\">\n"
            "       <authInfo>ipc</authInfo>\n"
            "     </server>\n"
            "   </opc_da_server_list>\n"));
    // The counts agree with the hunks above: three lines of the map and one entry of
    // opcclient.conf.
    EXPECT_EQ(run.Err, QStringLiteral("1. [10.0.12.7{...}] --> [10.0.12.8{...}]\n"
                                      "   Изменено строк карты: 3, записей opcclient.conf: 1\n"
                                      "dry run: no file was written\n"));
}

} // namespace
