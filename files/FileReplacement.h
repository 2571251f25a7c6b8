#pragma once

#include "files/NativeFile.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <system_error>
#include <vector>

// Replaces files so that each stays the file it was, and several move together.
//
// Stage writes the new content of one file completely to a temporary file beside the file it
// replaces (beside a symbolic link's target, so that the link stays a link), gives it that file's
// permission bits and, where the process may set them, its owner and group, and flushes it to the
// disk. Commit then renames every temporary over its file, one right after the other. A failure
// of any Stage throws EFileWriteError and replaces nothing; the temporaries of a replacement that
// is not committed are removed when it goes.
class TFileReplacement {
public:
    using TSink = std::function<void(QByteArrayView)>;
    using TWriter = std::function<void(const TSink &put)>;

    struct TStaged {
        QString Path;      // as named
        QString Target;    // the file that is replaced: path, or the end of its chain of links
        QString Temporary; // empty once renamed or removed
        std::int64_t Size = 0;
        std::uint64_t Hash = 0; // TContentHash of what was written
    };

    TFileReplacement() = default;
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement &) = delete;
    TFileReplacement &operator=(const TFileReplacement &) = delete;

    // The file a write to path reaches: path itself, or where its chain of symbolic links ends
    // (also when that file does not exist yet).
    static QString TargetOf(const QString &path);
    // The temporary a replacement of target writes first: a hidden name beside it.
    static QString TemporaryOf(const QString &target);

    // path as the user names it (errors name it so); write puts the content through the sink.
    void Stage(const QString &path, const TWriter &write);
    void Stage(const QString &path, QByteArrayView content);
    // Every staged file replaced, then their folders flushed.
    void Commit();

    // One step at a time, for a save that keeps its own record of them.
    const std::vector<TStaged> &Staged() const { return FStaged; }
    std::error_code Replace(std::size_t index);
    std::error_code FlushFolders() const;

private:
    std::vector<TStaged> FStaged;
};
