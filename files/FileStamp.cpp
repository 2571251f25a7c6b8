#include "files/FileStamp.h"

#include "files/NativeFile.h"

#include <QFile>
#include <QHashFunctions>

// Each piece is hashed with the seed 0: with any other seed Qt may take a hash keyed by a seed of
// its own, chosen anew in every process, and a hash that another process (the recovery after a
// crash) compares must come out the same there. The pieces are chained here instead.
void TContentHash::AddBlock(const char *block)
{
    FHash = qHashBits(block, size_t(BlockBytes), 0) ^ (FHash * 0x9E3779B97F4A7C15ull + 1);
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
        FPending.empty() ? 0 : qHashBits(FPending.data(), FPending.size(), 0);
    return ((FHash * 0x9E3779B97F4A7C15ull) ^ tail) + std::uint64_t(FTotal);
}

TFileStamp TFileStamp::Of(const QString &path, qint64 size, std::uint64_t hash)
{
    TFileStamp stamp;
    stamp.Taken = true;
    stamp.Size = size;
    stamp.Hash = hash;
    if (const TNativeInfo info = NativeInfo(path, true); info.Regular)
        stamp.ModifiedNs = info.ModifiedNs;
    return stamp;
}

TFileStamp::TState TFileStamp::Compare(const QString &path) const
{
    const TNativeInfo info = NativeInfo(path, true);
    if (!info.Regular)
        return TState::Vanished;
    if (info.Size != Size || info.ModifiedNs != ModifiedNs)
        return TState::Changed;
    return FileHoldsContent(path, Size, Hash) ? TState::Unchanged : TState::Changed;
}

bool FileHoldsContent(const QString &path, qint64 size, std::uint64_t hash)
{
    const TNativeInfo info = NativeInfo(path, true);
    if (!info.Regular || info.Size != size)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TContentHash content;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        if (got < 0)
            return false;
        if (got == 0)
            break;
        content.Add(QByteArrayView(chunk.constData(), got));
    }
    return content.Result() == hash;
}
