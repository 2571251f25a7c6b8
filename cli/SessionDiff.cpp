#include "cli/SessionDiff.h"

#include "cli/UnifiedDiff.h"
#include "model/Errors.h"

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

// The lines of the map that differ from the file's, as regions of both, when the file holds the
// document's lines, each followed by its line break, after markSize bytes of byte-order mark. An
// edit adds or removes no line break, so line i of the file is line i of the document: one walk
// of both, however many edits the session made. None, and false, when the file is in another
// form (lines ending in LF alone, no line break at the end, a code page kept as UTF-8).
bool ChangedLineRegions(const TMapDocument &map, QByteArrayView oldFile, qsizetype markSize,
                        std::vector<TDiffRegion> &regions)
{
    if (!map.Codec().KeepsFileBytes())
        return false;
    const QByteArrayView lineBreak = map.Codec().LineBreak();
    const qsizetype unit = map.Codec().UnitBytes();
    qsizetype oldAt = markSize;
    for (int line = 0; line < map.Count(); ++line) {
        const QByteArrayView after = map.LineBytes(line);
        const qsizetype ends = oldAt + after.size();
        if (ends + lineBreak.size() <= oldFile.size() &&
            oldFile.sliced(oldAt, after.size()) == after &&
            oldFile.sliced(ends, lineBreak.size()) == lineBreak) {
            oldAt = ends + lineBreak.size();
            continue;
        }
        qsizetype oldEnd = oldFile.indexOf(lineBreak, oldAt);
        while (oldEnd >= 0 && (oldEnd - markSize) % unit != 0)
            oldEnd = oldFile.indexOf(lineBreak, oldEnd + 1);
        if (oldEnd < 0)
            return false;
        const qsizetype newFrom = markSize + map.LineStart(line);
        regions.push_back({oldAt, oldEnd, newFrom, newFrom + after.size()});
        oldAt = oldEnd + lineBreak.size();
    }
    return oldAt == oldFile.size();
}

} // namespace

QByteArray SessionDiff(const TEditingState &state)
{
    QByteArray diff;
    if (state.MapChanged) {
        const TFileOnDisk oldMap(state.LoadedMapPath);
        QByteArray newMap;
        state.Map.WriteTo([&](QByteArrayView piece) { newMap.append(piece); });
        const qsizetype markSize = newMap.size() - state.Map.Bytes().size();
        std::vector<TDiffRegion> regions;
        if (!ChangedLineRegions(state.Map, oldMap.Bytes(), markSize, regions))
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
