#include "files/FileReplacement.h"
#include "files/FileStamp.h"
#include "model/Errors.h"
#include "workflows/PathRules.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One level; the map's folder must exist. The error names the folder and the system's reason.
void MakeBackupFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    std::error_code error;
    std::filesystem::create_directory(std::filesystem::path(folder.toStdU16String()), error);
    if (error || !QFileInfo(folder).isDir()) {
        const QString reason = error ? QString::fromLocal8Bit(error.message())
                                     : QStringLiteral("The path is not a folder.");
        throw EMaptagsError(QStringLiteral("Не удалось создать папку резервных копий:\r\n%1\r\n%2")
                                .arg(Shown(folder), reason));
    }
}

struct TBackup {
    QString Source; // the file about to be overwritten
    QString Copy;   // its name in the backup folder
};

// Names the copy with its own reading of the clock; nothing to copy when the file is gone.
std::optional<TBackup> PlanBackup(const QString &file, const QString &folder, const QString &prefix,
                                  const std::function<QDateTime()> &clock)
{
    const QString stamp = BackupTimeStamp(clock());
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    return TBackup{file, FreeBackupName(folder, prefix, stamp)};
}

// A file is overwritten only once its copy is safe.
void MakeBackup(const TBackup &backup)
{
    QFile source(backup.Source);
    if (!source.copy(backup.Copy))
        throw EMaptagsError(
            QStringLiteral("Не удалось сделать резервную копию файла:\r\n%1\r\nв "
                           "%2\r\n%3\r\n\r\nИзменения не сохранены")
                .arg(Shown(backup.Source), Shown(backup.Copy), source.errorString()));
}

// A file that someone else changed or removed since the load is overwritten only when the user
// agrees; Cancel is the default.
bool MayOverwrite(IWindowOps &window, const QString &file, const TFileStamp &loaded)
{
    if (!loaded.Taken)
        return true;
    QString question;
    switch (loaded.Compare(file)) {
    case TFileStamp::TState::Unchanged:
        return true;
    case TFileStamp::TState::Changed:
        question = QStringLiteral("Файл изменен на диске после чтения:\r\n%1\r\nПерезаписать его?");
        break;
    case TFileStamp::TState::Vanished:
        question = QStringLiteral("Файл удален с диска после чтения:\r\n%1\r\nЗаписать его снова?");
        break;
    }
    return window.ShowMessage({TMsgKind::Application, question.arg(Shown(file)), TMsgIcon::Warning,
                               TMsgButtons::OKCancel, TMsgResult::Cancel}) == TMsgResult::OK;
}

} // namespace

bool RunClose(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock)
{
    // Nothing edited, nothing to ask.
    if (!state.MapChanged && !state.ConfigChanged)
        return true;

    // Cancel drops the edits; the window closes all the same.
    if (window.ShowMessage({TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
                            TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK,
                            TQuestion::SaveChanges}) != TMsgResult::OK)
        return true;

    // The edits belong to the files the last load read, whatever the path box says now.
    // Before any load has read them, the box and the configuration path are all there is.
    const QString mapPath = state.LoadedMapPath.isEmpty() ? window.MapPath() : state.LoadedMapPath;
    const QString configPath =
        state.LoadedConfigPath.isEmpty() ? state.ConfigPath : state.LoadedConfigPath;
    const QString backupFolder = BackupFolderFor(mapPath);
    const bool saveMap = state.MapChanged;
    const bool saveConfig = state.ConfigChanged && state.Configuration;

    // What others wrote since the load is not overwritten unasked; declined, the window stays
    // open with the edits.
    if (saveMap && !MayOverwrite(window, mapPath, state.Map.LoadedStamp()))
        return false;
    if (saveConfig &&
        !MayOverwrite(window, configPath, state.Configuration->OwnerDocument()->LoadedStamp()))
        return false;

    MakeBackupFolder(backupFolder);

    // Every copy is made before the first save, so that a failed copy saves nothing. The copies
    // are of the files as they are on disk now.
    if (saveMap) {
        if (const auto backup =
                PlanBackup(mapPath, backupFolder, QStringLiteral("map_zobrit"), clock))
            MakeBackup(*backup);
    }
    if (saveConfig) {
        if (const auto backup =
                PlanBackup(configPath, backupFolder, QStringLiteral("opcclient_zobrit"), clock))
            MakeBackup(*backup);
    }

    // The two files move together: both are written and flushed beside their originals before
    // either replaces its original, so that a failure leaves both as they were.
    TFileReplacement replacement;
    if (saveMap)
        replacement.Stage(mapPath,
                          [&](const TFileReplacement::TSink &put) { state.Map.WriteTo(put); });
    if (saveConfig)
        replacement.Stage(configPath, state.Configuration->OwnerDocument()->SaveToBytes());
    replacement.Commit();
    if (saveConfig)
        state.Configuration.reset();
    return true;
}

bool RunClose(TEditingState &state, IWindowOps &window)
{
    return RunClose(state, window, [] { return QDateTime::currentDateTime(); });
}
