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

} // namespace

void RunClose(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock)
{
    // Nothing edited, nothing to ask.
    if (!state.MapChanged && !state.ConfigChanged)
        return;

    // Cancel drops the edits; the window closes all the same.
    if (window.ShowMessage({TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
                            TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK,
                            TQuestion::SaveChanges}) != TMsgResult::OK)
        return;

    // The edits belong to the files the last load read, whatever the path box says now.
    // Before any load has read them, the box and the configuration path are all there is.
    const QString mapPath = state.LoadedMapPath.isEmpty() ? window.MapPath() : state.LoadedMapPath;
    const QString configPath =
        state.LoadedConfigPath.isEmpty() ? state.ConfigPath : state.LoadedConfigPath;
    const QString backupFolder = BackupFolderFor(mapPath);
    const bool saveMap = state.MapChanged;
    const bool saveConfig = state.ConfigChanged && state.Configuration;

    MakeBackupFolder(backupFolder);

    // Every copy is made before the first save, so that a failed copy saves nothing.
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

    // Both saves replace their file only when everything was written.
    if (saveMap)
        state.Map.SaveToFile(mapPath);
    if (saveConfig) {
        state.Configuration->OwnerDocument()->SaveToFile(configPath);
        state.Configuration.reset();
    }
}

void RunClose(TEditingState &state, IWindowOps &window)
{
    RunClose(state, window, [] { return QDateTime::currentDateTime(); });
}
