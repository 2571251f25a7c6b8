#include "cli/SessionDiff.h"

#include "cli/UnifiedDiff.h"
#include "model/Errors.h"
#include "workflows/MapJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file as it is on disk, mapped rather than read where the system allows.
class TFileOnDisk {
public:
    explicit TFileOnDisk(const QString &path) : FFile(path)
    {
        if (!FFile.open(QIODevice::ReadOnly))
            throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(QFileInfo(path).absoluteFilePath(), FFile.errorString()));
        if (FFile.size() > 0)
            FMapped = FFile.map(0, FFile.size());
        if (!FMapped)
            FRead = FFile.readAll();
    }
    QByteArrayView Bytes() const
    {
        return FMapped ? QByteArrayView(FMapped, FFile.size()) : QByteArrayView(FRead);
    }

private:
    QFile FFile;
    uchar *FMapped = nullptr;
    QByteArray FRead;
};

QByteArray NameBeside(const QString &mapPath, const QString &path)
{
    return QDir(QFileInfo(mapPath).absolutePath()).relativeFilePath(path).toUtf8();
}

// The changed lines of the map as regions of the file, when the file on disk is the document's
// bytes before the edits; none, and false, when it is not.
bool JournalRegions(const TMapDocument &map, const std::vector<std::unique_ptr<TEdit>> &edits,
                    QByteArrayView oldFile, qsizetype markSize, std::vector<TDiffRegion> &regions)
{
    if (!map.Codec().KeepsFileBytes())
        return false;
    std::vector<const TEdit *> journaled;
    for (const auto &edit : edits)
        journaled.push_back(edit.get());
    const TMapJournal journal(map, journaled);
    qsizetype growth = 0;
    for (const int line : journal.AllLines()) {
        const QByteArray before = journal.LineAfter(line, -1);
        const QByteArrayView after = map.LineBytes(line);
        if (before == after)
            continue;
        const qsizetype newFrom = markSize + map.LineStart(line);
        const qsizetype oldFrom = newFrom - growth;
        if (oldFrom + before.size() > oldFile.size() ||
            oldFile.sliced(oldFrom, before.size()) != before)
            return false;
        regions.push_back({oldFrom, oldFrom + before.size(), newFrom, newFrom + after.size()});
        growth += after.size() - before.size();
    }
    return oldFile.size() == markSize + map.Bytes().size() - growth;
}

} // namespace

QByteArray SessionDiff(const TEditingState &state, const std::vector<std::unique_ptr<TEdit>> &edits)
{
    QByteArray diff;
    if (state.MapChanged) {
        const TFileOnDisk oldMap(state.LoadedMapPath);
        QByteArray newMap;
        state.Map.WriteTo([&](QByteArrayView piece) { newMap.append(piece); });
        const qsizetype markSize = newMap.size() - state.Map.Bytes().size();
        std::vector<TDiffRegion> regions;
        if (!JournalRegions(state.Map, edits, oldMap.Bytes(), markSize, regions))
            regions = DifferingRegion(oldMap.Bytes(), newMap);
        diff += UnifiedDiff(NameBeside(state.LoadedMapPath, state.LoadedMapPath), oldMap.Bytes(),
                            newMap, std::move(regions));
    }
    if (state.ConfigChanged && state.Configuration) {
        const TFileOnDisk oldConfig(state.LoadedConfigPath);
        const QByteArray newConfig = state.Configuration->OwnerDocument()->SaveToBytes();
        diff +=
            UnifiedDiff(NameBeside(state.LoadedMapPath, state.LoadedConfigPath), oldConfig.Bytes(),
                        newConfig, DifferingRegion(oldConfig.Bytes(), newConfig));
    }
    return diff;
}
