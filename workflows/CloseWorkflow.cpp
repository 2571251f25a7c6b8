#include "files/FileBackup.h"
#include "files/FileReplacement.h"
#include "files/FileStamp.h"
#include "model/Errors.h"
#include "workflows/ChangeLog.h"
#include "workflows/PathRules.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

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

// A file is overwritten only once its backup is safe (see TFileBackup for how it is kept).
void MakeBackup(TFileBackup &backup)
{
    const std::error_code error = backup.Make();
    if (!error)
        return;
    throw EMaptagsError(QStringLiteral("Не удалось сделать резервную копию файла:\r\n%1\r\nв "
                                       "%2\r\n%3\r\n\r\nИзменения не сохранены")
                            .arg(Shown(backup.Source()), Shown(backup.Backup()),
                                 QString::fromLocal8Bit(error.message())));
}

// The backups of one save. Until the save has replaced the files, a backup kept as a second name
// of its file shares that file; a save that fails leaves each one a file of its own.
class TSaveBackups {
public:
    TSaveBackups() = default;
    TSaveBackups(const TSaveBackups &) = delete;
    TSaveBackups &operator=(const TSaveBackups &) = delete;
    ~TSaveBackups()
    {
        if (!FSaved)
            for (TFileBackup &backup : FBackups)
                backup.Detach();
    }

    // Keeps file in folder under a free name that carries stamp; nothing to keep when the file
    // is gone.
    void Keep(const QString &file, const QString &folder, const QString &prefix,
              const QString &stamp)
    {
        if (!QFileInfo(file).isFile())
            return;
        FBackups.emplace_back(file, FreeBackupName(folder, prefix, stamp, QStringLiteral(".conf")));
        MakeBackup(FBackups.back());
    }
    void Saved() { FSaved = true; }

private:
    std::vector<TFileBackup> FBackups;
    bool FSaved = false;
};

// A file that someone else changed or removed since it was read (or last saved) is overwritten
// only when the user agrees; Cancel is the default.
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

TMessageBox SaveChangesQuestion()
{
    return {TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
            TMsgIcon::Question,    TMsgButtons::OKCancel,
            TMsgResult::OK,        TQuestion::SaveChanges};
}

bool RunSaveNow(TEditingState &state, IWindowOps &window)
{
    // Both files at once: the user may look at what goes into them first; Cancel keeps the
    // edits unsaved.
    if (state.MapChanged && state.ConfigChanged && state.Configuration &&
        window.ShowMessage(SaveChangesQuestion()) != TMsgResult::OK)
        return false;
    return RunSave(state, window);
}

bool HasUnsavedEdits(const TEditingState &state)
{
    return state.MapChanged || state.ConfigChanged;
}

bool MayDiscardEdits(TEditingState &state, IWindowOps &window)
{
    if (!HasUnsavedEdits(state))
        return true;
    return window.ShowMessage({TMsgKind::Application,
                               QStringLiteral("Есть несохраненные изменения. Отменить их и "
                                              "прочитать файлы заново?"),
                               TMsgIcon::Question, TMsgButtons::YesNo, TMsgResult::No,
                               TQuestion::DiscardEdits}) == TMsgResult::Yes;
}

bool RunSave(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock)
{
    // Nothing edited, nothing to write.
    if (!HasUnsavedEdits(state))
        return true;

    // The edits belong to the files the last load read, whatever the path box says now.
    // Before any load has read them, the box and the configuration path are all there is.
    const QString mapPath = state.LoadedMapPath.isEmpty() ? window.MapPath() : state.LoadedMapPath;
    const QString configPath =
        state.LoadedConfigPath.isEmpty() ? state.ConfigPath : state.LoadedConfigPath;
    const QString backupFolder = BackupFolderFor(mapPath);
    const bool saveMap = state.MapChanged;
    const bool saveConfig = state.ConfigChanged && state.Configuration;

    // What others wrote since the load or the last save is not overwritten unasked; declined,
    // the edits stay.
    const TFileStamp &mapStamp =
        state.SavedMapStamp.Taken ? state.SavedMapStamp : state.Map.LoadedStamp();
    if (saveMap && !MayOverwrite(window, mapPath, mapStamp))
        return false;
    if (saveConfig && !MayOverwrite(window, configPath,
                                    state.SavedConfigStamp.Taken
                                        ? state.SavedConfigStamp
                                        : state.Configuration->OwnerDocument()->LoadedStamp()))
        return false;

    MakeBackupFolder(backupFolder);

    // Every backup is made before the first save, so that a failed backup saves nothing. The
    // backups are of the files as they are on disk now, each named by its own reading of the
    // clock; the record of changes takes the last one, so that it sorts beside the backups of its
    // save.
    QString stamp;
    TSaveBackups backups;
    if (saveMap) {
        stamp = BackupTimeStamp(clock());
        backups.Keep(mapPath, backupFolder, QStringLiteral("map_zobrit"), stamp);
    }
    if (saveConfig) {
        stamp = BackupTimeStamp(clock());
        backups.Keep(configPath, backupFolder, QStringLiteral("opcclient_zobrit"), stamp);
    }
    if (stamp.isEmpty())
        stamp = BackupTimeStamp(clock());

    // The two files move together: both are written and flushed beside their originals before
    // either replaces its original, so that a failure leaves both as they were. What is written
    // is hashed on the way, for the stamps below.
    TFileReplacement replacement;
    qint64 mapSize = 0;
    TContentHash mapHash;
    if (saveMap)
        replacement.Stage(mapPath, [&](const TFileReplacement::TSink &put) {
            state.Map.WriteTo([&](QByteArrayView bytes) {
                mapSize += bytes.size();
                mapHash.Add(bytes);
                put(bytes);
            });
        });
    QByteArray config;
    if (saveConfig) {
        config = state.Configuration->OwnerDocument()->SaveToBytes();
        replacement.Stage(configPath, config);
    }
    replacement.Commit();
    backups.Saved();

    // The files now hold the edits: a later save asks only when someone else writes them
    // meanwhile. The configuration keeps the text it was read from as the base of its in-place
    // writer; its tree still holds every edit, so a later save writes the same bytes again plus
    // the later edits.
    if (saveMap)
        state.SavedMapStamp = TFileStamp::Of(mapPath, mapSize, mapHash.Result());
    if (saveConfig) {
        TContentHash configHash;
        configHash.Add(config);
        state.SavedConfigStamp = TFileStamp::Of(configPath, config.size(), configHash.Result());
    }
    state.MapChanged = false;
    state.ConfigChanged = false;

    // The record of what this save wrote, beside its backups; only once both files are in place.
    const QStringList lines = std::exchange(state.UnsavedLogLines, {});
    WriteChangeLogFile(FreeBackupName(backupFolder, QStringLiteral("changes_zobrit"), stamp,
                                      QStringLiteral(".log")),
                       lines);
    return true;
}

bool RunSave(TEditingState &state, IWindowOps &window)
{
    return RunSave(state, window, [] { return QDateTime::currentDateTime(); });
}

bool RunClose(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock)
{
    // Nothing edited, nothing to ask.
    if (!HasUnsavedEdits(state))
        return true;

    // Cancel drops the edits; the window closes all the same.
    if (window.ShowMessage(SaveChangesQuestion()) != TMsgResult::OK)
        return true;

    const bool savesConfig = state.ConfigChanged && state.Configuration;
    if (!RunSave(state, window, clock))
        return false;
    // The saved configuration goes with the window.
    if (savesConfig)
        state.Configuration.reset();
    return true;
}

bool RunClose(TEditingState &state, IWindowOps &window)
{
    return RunClose(state, window, [] { return QDateTime::currentDateTime(); });
}
