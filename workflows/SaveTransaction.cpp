#include "workflows/SaveTransaction.h"

#include "errors/MaptagsError.h"
#include "files/FileBackup.h"
#include "files/FileError.h"
#include "files/FileStamp.h"
#include "files/SaveFault.h"
#include "workflows/PathRules.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <chrono>

namespace {

// How long a save waits for another program's save to end before it gives up.
constexpr auto LockWait = std::chrono::milliseconds(3000);
constexpr auto LockRetry = std::chrono::milliseconds(50);

QString Shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Beside the map, hidden; it goes with the lock.
QString LockFileFor(const QString &mapPath)
{
    const QFileInfo map(mapPath);
    return map.absolutePath() + QStringLiteral("/.") + map.fileName() +
           QStringLiteral(".maptags-lock");
}

// "maptags-cli 1234" as the lock file has it: "maptags-cli, процесс 1234".
QString HolderText(const QByteArray &holder)
{
    const qsizetype space = holder.lastIndexOf(' ');
    if (space <= 0)
        return {};
    return QStringLiteral(" (%1, процесс %2)")
        .arg(QString::fromUtf8(holder.left(space)), QString::fromUtf8(holder.mid(space + 1)));
}

// A backup folder the save may write into, or why not.
QString UnsafeFolderReason(const TNativeInfo &folder, const TNativeInfo &map)
{
    if (!RunsAsAdministrator())
        return {};
    if (folder.WritableByOthers)
        return QStringLiteral("В нее могут писать другие пользователи.");
    if (map.Exists && folder.Owner != map.Owner)
        return QStringLiteral("Ее владелец не владелец карты.");
    return {};
}

// A file another program keeps open, so that it cannot be replaced now (on Windows the dispatch
// system holds its map so): the edits stay, to be saved once it lets go.
EMaptagsError HeldOpenError(const QString &path)
{
    return EMaptagsError(QStringLiteral("Файл открыт другой программой:\r\n%1\r\n\r\nЗакройте "
                                        "ее и сохраните снова. Изменения не сохранены")
                             .arg(Shown(path)));
}

// A file the save could not write before it touched anything.
EMaptagsError UnsavedWriteError(const QString &path, std::error_code error)
{
    return EMaptagsError(
        QStringLiteral("Не удалось записать файл:\r\n%1\r\n%2\r\n\r\nИзменения не сохранены")
            .arg(Shown(path), NativeReason(error)));
}

// Stops the save before anything is touched when a file cannot be replaced now.
void CheckReplaceable(const std::vector<TSavedFile> &files)
{
    for (const TSavedFile &file : files) {
        const std::error_code error = ProbeReplaceable(TFileReplacement::TargetOf(file.Path));
        if (error == std::errc::device_or_resource_busy)
            throw HeldOpenError(file.Path);
        if (error)
            throw UnsavedWriteError(file.Path, error);
    }
}

[[noreturn]] void ThrowUnsafeFolder(const QString &folder, const QString &reason)
{
    throw EMaptagsError(
        QStringLiteral("Папка резервных копий не годится для записи:\r\n%1\r\n%2\r\n\r\n"
                       "Изменения не сохранены")
            .arg(Shown(folder), reason));
}

// What resolving an intent record found and did.
struct TResolution {
    bool Finished = false;   // every file held its new content: the save was finished
    QStringList PutBack;     // files put back from their backups ("file (из backup)")
    QStringList Temporaries; // temporaries removed
    QString Record;          // the record of changes written by the finish
    QString Problem;         // what could not be put back; the intent record stays
};

bool TargetReplaced(const TSaveIntent &intent, const TSaveIntent::TTarget &target)
{
    return intent.Sealed && FileHoldsContent(target.Target, target.NewSize, target.NewHash);
}

// Puts back target from its backup (a copy, so that the backup stays a file of its own); a file
// that had no backup did not exist before the save and goes again.
void PutBack(const TSaveIntent::TTarget &target, const TNativeFolder &backups)
{
    if (target.Backup.isEmpty()) {
        if (const std::error_code error = RemoveNative(target.Target))
            throw EFileWriteError(Shown(target.Target), NativeReason(error));
        return;
    }
    TNativeFile backup;
    if (const std::error_code error = backups.OpenToRead(target.Backup, backup))
        throw EFileWriteError(Shown(backups.PathOf(target.Backup)), NativeReason(error));
    TFileReplacement replacement;
    replacement.Stage(target.Target, [&](const TFileReplacement::TSink &put) {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        for (;;) {
            std::int64_t got = 0;
            if (const std::error_code error = backup.Read(piece.data(), piece.size(), got))
                throw EFileWriteError(Shown(backups.PathOf(target.Backup)), NativeReason(error));
            if (got == 0)
                break;
            put(QByteArrayView(piece.constData(), got));
        }
    });
    replacement.Commit();
}

// Finishes or puts back the save that intent describes; the record goes once that is done.
// After a crash, the files' contents tell which were replaced; a save that failed itself knows
// how many it replaced (knownReplaced) and is always put back.
TResolution Resolve(const TSaveIntent &intent, const TNativeFolder &backups, int knownReplaced = -1)
{
    TResolution resolution;
    std::vector<bool> replaced;
    for (const TSaveIntent::TTarget &target : intent.Targets)
        replaced.push_back(knownReplaced < 0 ? TargetReplaced(intent, target)
                                             : int(replaced.size()) < knownReplaced);
    resolution.Finished = knownReplaced < 0 && intent.Sealed &&
                          std::find(replaced.begin(), replaced.end(), false) == replaced.end();

    if (resolution.Finished) {
        if (!intent.RecordName.isEmpty() && !backups.InfoOf(intent.RecordName).Exists) {
            if (const std::error_code error = WriteChangeRecord(
                    backups, intent.RecordName, intent.RecordMode, intent.RecordLines)) {
                resolution.Problem = Shown(backups.PathOf(intent.RecordName)) +
                                     QStringLiteral("\r\n") + NativeReason(error);
                return resolution;
            }
            resolution.Record = backups.PathOf(intent.RecordName);
        }
    } else {
        for (std::size_t i = 0; i < intent.Targets.size(); ++i) {
            const TSaveIntent::TTarget &target = intent.Targets[i];
            if (replaced[i]) {
                try {
                    PutBack(target, backups);
                } catch (const EFileWriteError &error) {
                    resolution.Problem =
                        Shown(target.Target) + QStringLiteral("\r\n") + error.Message();
                    return resolution;
                }
                resolution.PutBack.append(
                    target.Backup.isEmpty()
                        ? Shown(target.Target)
                        : QStringLiteral("%1 (из %2)")
                              .arg(Shown(target.Target), Shown(backups.PathOf(target.Backup))));
            } else if (!target.Backup.isEmpty()) {
                TFileBackup::Detach(target.Target, backups, target.Backup);
            }
        }
    }
    for (const TSaveIntent::TTarget &target : intent.Targets)
        if (NativeInfo(target.Temporary, false).Exists && !RemoveNative(target.Temporary))
            resolution.Temporaries.append(Shown(target.Temporary));
    for (const TSaveIntent::TTarget &target : intent.Targets)
        FlushFolderOf(target.Target);
    backups.Remove(SaveIntentName);
    backups.Flush();
    return resolution;
}

QString ResolutionText(const TResolution &resolution, const QString &intentPath)
{
    if (!resolution.Problem.isEmpty())
        return QStringLiteral("Найдено прерванное сохранение, но довести его до конца не "
                              "удалось:\r\n%1\r\n\r\nЗапись о нем оставлена:\r\n%2")
            .arg(resolution.Problem, Shown(intentPath));
    QString text;
    if (resolution.Finished) {
        text = QStringLiteral("Найдено прерванное сохранение: все файлы уже были записаны. "
                              "Сохранение завершено");
        if (!resolution.Record.isEmpty())
            text += QStringLiteral(", записан протокол изменений:\r\n") + Shown(resolution.Record);
        else
            text += u'.';
    } else if (resolution.PutBack.isEmpty()) {
        text = QStringLiteral("Найдено прерванное сохранение: ни один файл не был заменен. "
                              "Файлы остались прежними.");
    } else {
        text = QStringLiteral("Найдено прерванное сохранение: файлы были заменены не все. "
                              "Возвращены из резервных копий:\r\n") +
               resolution.PutBack.join(QStringLiteral("\r\n"));
    }
    if (!resolution.Temporaries.isEmpty())
        text += QStringLiteral("\r\nУдалены временные файлы:\r\n") +
                resolution.Temporaries.join(QStringLiteral("\r\n"));
    return text;
}

} // namespace

TSaveLock::TSaveLock(const QString &mapPath) : TSaveLock(mapPath, true) {}

TSaveLock::TSaveLock(const QString &mapPath, bool waitForIt)
{
    const QString lockFile = LockFileFor(mapPath);
    const auto giveUp = std::chrono::steady_clock::now() + LockWait;
    for (;;) {
        const std::error_code error = FLock.TryLock(lockFile, 0600, NativeProcessName());
        if (!error) {
            FHeld = true;
            return;
        }
        // The map's folder is gone: there is nothing to guard, and the backup folder's creation
        // says so next.
        if (error == std::errc::no_such_file_or_directory)
            return;
        const bool busy = error == std::errc::resource_unavailable_try_again ||
                          error == std::errc::operation_would_block;
        if (!busy)
            throw EMaptagsError(QStringLiteral("Не удалось открыть файл блокировки:\r\n%1\r\n%2"
                                               "\r\n\r\nИзменения не сохранены")
                                    .arg(Shown(lockFile), NativeReason(error)));
        if (!waitForIt)
            return;
        if (std::chrono::steady_clock::now() >= giveUp)
            throw EMaptagsError(QStringLiteral("Файлы сохраняет другая программа%1:\r\n%2\r\n\r\n"
                                               "Изменения не сохранены, сохраните их позже")
                                    .arg(HolderText(TNativeLock::Holder(lockFile)),
                                         Shown(QFileInfo(mapPath).absolutePath())));
        QThread::msleep(static_cast<unsigned long>(LockRetry.count()));
    }
}

TNativeFolder OpenBackupFolder(const QString &folder, const QString &mapPath)
{
    const TNativeInfo map = NativeInfo(TFileReplacement::TargetOf(mapPath), true);
    const bool existed = NativeInfo(folder, false).Exists;
    if (!existed) {
        if (const std::error_code error = TNativeFolder::Make(folder, 0777))
            throw EMaptagsError(
                QStringLiteral("Не удалось создать папку резервных копий:\r\n%1\r\n%2")
                    .arg(Shown(folder), NativeReason(error)));
    }
    const TNativeInfo named = NativeInfo(folder, false);
    if (named.Link)
        ThrowUnsafeFolder(folder, QStringLiteral("Это символическая ссылка."));
    if (named.Exists && !named.Folder)
        throw EMaptagsError(QStringLiteral("Не удалось создать папку резервных копий:\r\n%1\r\n%2")
                                .arg(Shown(folder), QStringLiteral("Это не папка.")));
    TNativeFolder opened;
    if (const std::error_code error = TNativeFolder::Open(folder, opened)) {
        if (error == std::errc::too_many_symbolic_link_levels)
            ThrowUnsafeFolder(folder, QStringLiteral("Это символическая ссылка."));
        throw EMaptagsError(QStringLiteral("Не удалось создать папку резервных копий:\r\n%1\r\n%2")
                                .arg(Shown(folder), NativeReason(error)));
    }
    // The administrator's own new folder belongs to the map's owner, like the map beside it.
    if (!existed && RunsAsAdministrator() && map.Exists)
        opened.SetOwner(map.Owner, map.Group);
    if (const QString reason = UnsafeFolderReason(opened.Info(), map); !reason.isEmpty())
        ThrowUnsafeFolder(folder, reason);
    return opened;
}

void ResolveInterruptedSave(const QString &mapPath, IWindowOps &window)
{
    const QString folder = BackupFolderFor(mapPath);
    const TNativeInfo record = NativeInfo(folder + u'/' + SaveIntentName, false);
    if (!record.Exists)
        return;
    const TNativeFolder backups = OpenBackupFolder(folder, mapPath);
    TNativeFile file;
    QByteArray bytes;
    std::optional<TSaveIntent> intent;
    if (!backups.OpenToRead(SaveIntentName, file) && file.Info().Regular &&
        file.Info().Size < (1 << 26)) {
        bytes.resize(qsizetype(file.Info().Size));
        std::int64_t got = 0;
        if (!file.Read(bytes.data(), bytes.size(), got) && got == bytes.size())
            intent = TSaveIntent::FromBytes(bytes);
    }
    const QString intentPath = backups.PathOf(SaveIntentName);
    if (!intent)
        throw EMaptagsError(QStringLiteral("В папке резервных копий лежит не запись о "
                                           "сохранении, а чужой файл:\r\n%1\r\n\r\nУдалите его; "
                                           "пока он там, файлы не сохраняются")
                                .arg(Shown(intentPath)));
    const TResolution resolution = Resolve(*intent, backups);
    window.ShowMessage({TMsgKind::Application, ResolutionText(resolution, intentPath),
                        TMsgIcon::Warning, TMsgButtons::OK, TMsgResult::OK});
}

void RunSaveTransaction(
    const TNativeFolder &backups, std::vector<TSavedFile> files, const QString &recordName,
    unsigned recordMode, QStringList recordLines,
    const std::function<void(const std::vector<TFileReplacement::TStaged> &)> &replaced)
{
    PassSaveStep(TSaveStep::Locked, backups.Path());
    CheckReplaceable(files);

    // The intent record, before anything is touched.
    TSaveIntent intent;
    intent.RecordName = recordName;
    intent.RecordMode = recordMode;
    intent.RecordLines = recordLines;
    for (const TSavedFile &file : files) {
        const QString target = TFileReplacement::TargetOf(file.Path);
        intent.Targets.push_back({target, TFileReplacement::TemporaryOf(target), file.BackupName});
    }
    if (const std::error_code error = intent.WriteTo(backups, recordMode))
        throw UnsavedWriteError(backups.PathOf(SaveIntentName), error);

    TFileReplacement replacement;
    std::size_t replacedCount = 0;
    try {
        PassSaveStep(TSaveStep::IntentWritten, backups.PathOf(SaveIntentName));

        // Every backup before the first new content, so that a failed backup saves nothing.
        std::vector<TFileBackup> kept;
        kept.reserve(files.size());
        for (const TSavedFile &file : files) {
            if (file.BackupName.isEmpty())
                continue;
            kept.emplace_back(TFileReplacement::TargetOf(file.Path), backups, file.BackupName);
            if (const std::error_code error = kept.back().Make())
                throw EMaptagsError(
                    QStringLiteral("Не удалось сделать резервную копию файла:"
                                   "\r\n%1\r\nв %2\r\n%3\r\n\r\nИзменения не "
                                   "сохранены")
                        .arg(Shown(file.Path), Shown(kept.back().Backup()), NativeReason(error)));
        }
        backups.Flush();
        PassSaveStep(TSaveStep::BackupsMade, backups.Path());

        for (const TSavedFile &file : files)
            replacement.Stage(file.Path, file.Write);
        PassSaveStep(TSaveStep::TemporariesWritten, replacement.Staged().back().Temporary);

        intent.Sealed = true;
        for (std::size_t i = 0; i < files.size(); ++i) {
            intent.Targets[i].NewSize = replacement.Staged()[i].Size;
            intent.Targets[i].NewHash = replacement.Staged()[i].Hash;
        }
        if (const std::error_code error = intent.WriteTo(backups, recordMode))
            throw EFileWriteError(Shown(backups.PathOf(SaveIntentName)), NativeReason(error));
        PassSaveStep(TSaveStep::IntentSealed, backups.PathOf(SaveIntentName));

        // Nobody may have changed a file since the check: the lock keeps out every program that
        // takes it, this check any other.
        for (const TSavedFile &file : files)
            if (!NativeInfo(TFileReplacement::TargetOf(file.Path), true).SameAs(file.Agreed))
                throw EMaptagsError(
                    QStringLiteral("Файл изменен на диске во время сохранения:\r\n%1\r\n\r\n"
                                   "Изменения не сохранены")
                        .arg(Shown(file.Path)));

        // Each rename but the last may be followed by a failure that puts it back.
        for (;;) {
            if (const std::error_code error = replacement.Replace(replacedCount)) {
                if (error == std::errc::device_or_resource_busy)
                    throw HeldOpenError(files[replacedCount].Path);
                throw EFileWriteError(Shown(files[replacedCount].Path), NativeReason(error));
            }
            if (++replacedCount == files.size())
                break;
            PassSaveStep(TSaveStep::FirstReplaced, files[replacedCount - 1].Path);
        }
    } catch (const EMaptagsError &error) {
        // Nothing replaced: the temporaries and the record go, linked backups get bytes of their
        // own; the error stands as it is.
        if (replacedCount == 0) {
            Resolve(intent, backups, 0);
            throw;
        }
        // Part of the pair is new: it is put back from its backup at once.
        const TResolution resolution = Resolve(intent, backups, int(replacedCount));
        if (!resolution.Problem.isEmpty())
            throw EMaptagsError(
                QStringLiteral("Не удалось заменить файл:\r\n%1\r\n\r\nВернуть уже замененный "
                               "файл тоже не удалось:\r\n%2\r\n\r\nЗапись о сохранении "
                               "оставлена, следующее чтение вернет его:\r\n%3")
                    .arg(error.Message(), resolution.Problem,
                         Shown(backups.PathOf(SaveIntentName))));
        throw EMaptagsError(
            QStringLiteral("Не удалось заменить файл:\r\n%1\r\n\r\nУже "
                           "замененный файл возвращен из резервной "
                           "копии:\r\n%2\r\n\r\nИзменения не сохранены")
                .arg(error.Message(), resolution.PutBack.join(QStringLiteral("\r\n"))));
    }

    // From here on the files hold the edits.
    replaced(replacement.Staged());
    PassSaveStep(files.size() > 1 ? TSaveStep::SecondReplaced : TSaveStep::FirstReplaced,
                 files.back().Path);
    if (const std::error_code error =
            WriteChangeRecord(backups, recordName, recordMode, recordLines)) {
        backups.Remove(SaveIntentName);
        throw EMaptagsError(
            QStringLiteral(
                "Изменения сохранены, но не удалось записать протокол изменений:\r\n%1\r\n%2")
                .arg(Shown(backups.PathOf(recordName)), NativeReason(error)));
    }
    backups.Flush();
    PassSaveStep(TSaveStep::RecordWritten, backups.PathOf(recordName));
    replacement.FlushFolders();
    PassSaveStep(TSaveStep::FoldersFlushed, backups.Path());
    backups.Remove(SaveIntentName);
    backups.Flush();
    PassSaveStep(TSaveStep::Finished, backups.Path());
}
