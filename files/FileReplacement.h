#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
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

    TFileReplacement() = default;
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement &) = delete;
    TFileReplacement &operator=(const TFileReplacement &) = delete;

    // path as the user names it (errors name it so); write puts the content through the sink.
    void Stage(const QString &path, const TWriter &write);
    void Stage(const QString &path, QByteArrayView content);
    void Commit();

private:
    struct TStaged {
        QString Path;   // as named
        QString Target; // the file that is replaced: path, or the end of its chain of links
        QString Temporary;
    };
    std::vector<TStaged> FStaged;
};
