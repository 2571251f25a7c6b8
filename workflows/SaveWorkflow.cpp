#include "files/FileReplacement.h"
#include "files/FileStamp.h"
#include "files/NativeFile.h"
#include "workflows/PathRules.h"
#include "workflows/SaveTransaction.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

namespace {

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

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

    // One writer at a time, from the check of the stamps to the renames; a save another run left
    // unfinished is resolved first.
    const TSaveLock lock(mapPath);
    ResolveInterruptedSave(mapPath, window);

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
    // The files as the user agreed to replace them: the save checks them again before the
    // renames.
    const TNativeInfo mapAgreed = NativeInfo(TFileReplacement::TargetOf(mapPath), true);
    const TNativeInfo configAgreed = NativeInfo(TFileReplacement::TargetOf(configPath), true);

    const TNativeFolder backups = OpenBackupFolder(backupFolder, mapPath);

    // The backups are of the files as they are on disk now, each named by its own reading of the
    // clock; the record of changes takes the last one, so that it sorts beside the backups of its
    // save. A file that is gone has no backup.
    const auto backupName = [&](const QString &file, const QString &prefix, const QString &stamp) {
        return QFileInfo(file).isFile()
                   ? QFileInfo(FreeBackupName(backupFolder, prefix, stamp, QStringLiteral(".conf")))
                         .fileName()
                   : QString();
    };
    QString stamp;
    std::vector<TSavedFile> files;
    if (saveMap) {
        stamp = BackupTimeStamp(clock());
        files.push_back({mapPath,
                         [&state](const TFileReplacement::TSink &put) { state.Map.WriteTo(put); },
                         backupName(mapPath, QStringLiteral("map_zobrit"), stamp), mapAgreed});
    }
    QByteArray config;
    if (saveConfig) {
        stamp = BackupTimeStamp(clock());
        config = state.Configuration->OwnerDocument()->SaveToBytes();
        files.push_back({configPath, [&config](const TFileReplacement::TSink &put) { put(config); },
                         backupName(configPath, QStringLiteral("opcclient_zobrit"), stamp),
                         configAgreed});
    }
    if (stamp.isEmpty())
        stamp = BackupTimeStamp(clock());

    // The record of changes is no wider open than the files whose changes it records.
    unsigned recordMode = NewFileMode();
    for (const TSavedFile &file : files)
        if (file.Agreed.Exists)
            recordMode &= file.Agreed.Mode;
    recordMode &= 0666;

    const QString recordName =
        QFileInfo(FreeBackupName(backupFolder, QStringLiteral("changes_zobrit"), stamp,
                                 QStringLiteral(".log")))
            .fileName();
    RunSaveTransaction(backups, std::move(files), recordName, recordMode, state.UnsavedLogLines,
                       [&](const std::vector<TFileReplacement::TStaged> &written) {
                           // The files now hold the edits: a later save asks only when someone else
                           // writes them meanwhile. The configuration keeps the text it was read
                           // from as the base of its in-place writer; its tree still holds every
                           // edit, so a later save writes the same bytes again plus the later
                           // edits.
                           std::size_t next = 0;
                           if (saveMap) {
                               state.SavedMapStamp =
                                   TFileStamp::Of(mapPath, written[next].Size, written[next].Hash);
                               ++next;
                           }
                           if (saveConfig)
                               state.SavedConfigStamp = TFileStamp::Of(
                                   configPath, written[next].Size, written[next].Hash);
                           state.MapChanged = false;
                           state.ConfigChanged = false;
                           state.UnsavedLogLines.clear();
                       });
    return true;
}

bool RunSave(TEditingState &state, IWindowOps &window)
{
    return RunSave(state, window, [] { return QDateTime::currentDateTime(); });
}
