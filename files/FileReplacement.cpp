/*
 * Replaces files in two phases: each Stage writes new content to a temporary beside its target and
 * records it in FStaged, then Commit renames the temporaries over their targets in staging order.
 * Replace and FlushFolders are the same steps for a caller that drives them itself, folders last.
 * A non-empty Temporary marks a file that the destructor still has to remove.
 */
#include "files/FileReplacement.h"

#include "files/FileError.h"
#include "files/FileStamp.h"

#include <QDir>
#include <QFileInfo>

TFileReplacement::~TFileReplacement()
{
    for (const TStaged &staged : FStaged)
        if (!staged.Temporary.isEmpty())
            RemoveNative(staged.Temporary);
}

QString TFileReplacement::TargetOf(const QString &path)
{
    QString file = QFileInfo(path).absoluteFilePath();
    // One link is followed per turn, so a -> b -> c ends at c; the bound of 40 ends the loop when
    // links form a circle.
    for (int hops = 0; hops < 40 && QFileInfo(file).isSymLink(); ++hops) {
        const QString target = QFileInfo(file).symLinkTarget();
        if (target.isEmpty())
            break;
        file = target;
    }
    return file;
}

QString TFileReplacement::TemporaryOf(const QString &target)
{
    // /maps/a.map gives /maps/.a.map.maptags-new; staying in the target's folder lets a plain
    // rename put it in place.
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() +
           QStringLiteral(".maptags-new");
}

void TFileReplacement::Stage(const QString &path, QByteArrayView content)
{
    Stage(path, [content](const TSink &put) { put(content); });
}

void TFileReplacement::Stage(const QString &path, const TWriter &write)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString target = TargetOf(path);
    const TNativeInfo existing = NativeInfo(target, true);
    if (existing.Folder)
        throw EFileWriteError(shown, NativeReason(std::make_error_code(std::errc::is_a_directory)));

    // A temporary left by a save that did not end goes first; the name is created afresh, never
    // opened through whatever stands there.
    const QString temporary = TemporaryOf(target);
    RemoveNative(temporary);
    TNativeFile file;
    // Mode 0600 keeps the unfinished content from other users until the final mode is set below.
    if (const std::error_code error = TNativeFile::CreateNew(temporary, 0600, file))
        throw EFileWriteError(shown, NativeReason(error));
    // Recorded before write runs, so that the destructor finds the temporary even when write
    // throws an exception of its own.
    FStaged.push_back({path, target, temporary});

    const auto fail = [&](std::error_code error) {
        file = TNativeFile();
        RemoveNative(temporary);
        FStaged.back().Temporary.clear();
        throw EFileWriteError(shown, NativeReason(error));
    };
    TContentHash hash;
    std::int64_t size = 0;
    const TSink put = [&](QByteArrayView bytes) {
        size += bytes.size();
        hash.Add(bytes);
        if (const std::error_code error = file.Write(bytes))
            fail(error);
    };
    write(put);
    FStaged.back().Size = size;
    FStaged.back().Hash = hash.Result();

    // Set before the flush, so that owner and mode reach the disk together with the content.
    if (const std::error_code error =
            existing.Exists ? file.TakeOwnerAndMode(existing) : file.SetMode(NewFileMode()))
        fail(error);
    if (const std::error_code error = file.Flush())
        fail(error);
    if (const std::error_code error = file.Close())
        fail(error);
}

std::error_code TFileReplacement::Replace(std::size_t index)
{
    TStaged &staged = FStaged[index];
    if (const std::error_code error = ReplaceNative(staged.Temporary, staged.Target))
        return error;
    staged.Temporary.clear();
    return {};
}

std::error_code TFileReplacement::FlushFolders() const
{
    std::error_code first;
    // A folder that fails does not keep the others from being flushed.
    for (const TStaged &staged : FStaged)
        if (const std::error_code error = FlushFolderOf(staged.Target); error && !first)
            first = error;
    return first;
}

void TFileReplacement::Commit()
{
    // The first failure ends the loop: files before index stay replaced.
    for (std::size_t index = 0; index < FStaged.size(); ++index)
        if (const std::error_code error = Replace(index))
            throw EFileWriteError(QDir::toNativeSeparators(FStaged[index].Path),
                                  NativeReason(error));
    // The renames themselves reach the disk with their folders.
    FlushFolders();
}
