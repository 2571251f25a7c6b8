#include "files/FileStamp.h"

#include "files/FileStatus.h"

#include <QFile>
#include <QHashFunctions>

void TContentHash::AddBlock(const char *block)
{
    FHash = qHashBits(block, size_t(BlockBytes), size_t(FHash)) ^ (FHash * 0x9E3779B97F4A7C15ull);
}

void TContentHash::Add(QByteArrayView bytes)
{
    FTotal += bytes.size();
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    if (!FPending.empty()) {
        const qsizetype take = std::min(left, BlockBytes - qsizetype(FPending.size()));
        FPending.insert(FPending.end(), data, data + take);
        data += take;
        left -= take;
        if (qsizetype(FPending.size()) < BlockBytes)
            return;
        AddBlock(FPending.data());
        FPending.clear();
    }
    for (; left >= BlockBytes; data += BlockBytes, left -= BlockBytes)
        AddBlock(data);
    FPending.assign(data, data + left);
}

std::uint64_t TContentHash::Result() const
{
    const std::uint64_t tail =
        FPending.empty() ? 0 : qHashBits(FPending.data(), FPending.size(), size_t(FHash));
    return (FHash ^ tail) + std::uint64_t(FTotal);
}

TFileStamp TFileStamp::Of(const QString &path, qint64 size, std::uint64_t hash)
{
    TFileStamp stamp;
    stamp.Taken = true;
    stamp.Size = size;
    stamp.Hash = hash;
    qint64 sizeNow = 0;
    RegularFileStatus(path, sizeNow, stamp.ModifiedNs);
    return stamp;
}

TFileStamp::TState TFileStamp::Compare(const QString &path) const
{
    qint64 size = 0;
    qint64 modified = 0;
    if (!RegularFileStatus(path, size, modified))
        return TState::Vanished;
    if (size != Size || modified != ModifiedNs)
        return TState::Changed;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TState::Changed;
    TContentHash hash;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return TState::Changed;
        if (got == 0)
            break;
        hash.Add(QByteArrayView(chunk.constData(), got));
    }
    return hash.Result() == Hash ? TState::Unchanged : TState::Changed;
}
