#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

// A hash of a file's content that does not depend on how the content was cut into pieces while
// it was fed in. Fast rather than cryptographic: it tells a changed file, it guards no secret.
class TContentHash {
public:
    void Add(QByteArrayView bytes);
    std::uint64_t Result() const;

private:
    void AddBlock(const char *block);

    static constexpr qsizetype BlockBytes = 64 * 1024;
    std::vector<char> FPending;
    std::uint64_t FHash = 0;
    qint64 FTotal = 0;
};

// What a load read of a file: its size, modification time and content. Compared with the file on
// disk before a save, it tells whether someone else changed or removed the file since.
struct TFileStamp {
    enum class TState { Unchanged, Changed, Vanished };

    bool Taken = false; // no stamp: nothing was read, nothing to compare
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    std::uint64_t Hash = 0;

    // The stamp of path as it is now, with the hash of the content that was read from it.
    static TFileStamp Of(const QString &path, qint64 size, std::uint64_t hash);

    // The file at path compared with this stamp; its content is read again only when size and
    // time still agree.
    TState Compare(const QString &path) const;
};

// Whether the file at path holds exactly size bytes whose TContentHash is hash.
bool FileHoldsContent(const QString &path, qint64 size, std::uint64_t hash);
