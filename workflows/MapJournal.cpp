#include "workflows/MapJournal.h"

#include "workflows/Edit.h"

#include <algorithm>

TMapJournal::TMapJournal(const TMapDocument &map, const std::vector<const TEdit *> &edits)
    : FMap(map), FEditLines(edits.size())
{
    for (size_t edit = 0; edit < edits.size(); ++edit)
        for (const TMapReplacement &replacement : edits[edit]->MapChanges()) {
            // A pattern with a line break is taken back from a whole text, not from positions:
            // the renames and moves refuse such names, so no such step reaches the journal.
            if (replacement.TextBefore)
                continue;
            FSteps.push_back({&replacement, int(edit), map.Codec().Encode(replacement.OldPattern),
                              map.Codec().Encode(replacement.NewPattern)});
        }
    for (size_t step = 0; step < FSteps.size(); ++step) {
        std::vector<qsizetype> offsets = FSteps[step].Replacement->Positions;
        MapForward(offsets, step);
        std::vector<int> &lines = FEditLines[size_t(FSteps[step].Edit)];
        for (const qsizetype offset : offsets)
            lines.push_back(map.LineAt(offset));
    }
    for (std::vector<int> &lines : FEditLines) {
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
}

void TMapJournal::MapForward(std::vector<qsizetype> &offsets, size_t step) const
{
    // Each later step moved an offset by its growth once for every occurrence wholly before it;
    // both lists ascend, so one walk of each suffices.
    for (size_t later = step + 1; later < FSteps.size(); ++later) {
        const TStep &next = FSteps[later];
        const std::vector<qsizetype> &positions = next.Replacement->Positions;
        const qsizetype oldSize = next.OldBytes.size();
        const qsizetype growth = next.NewBytes.size() - oldSize;
        size_t before = 0;
        for (qsizetype &offset : offsets) {
            // The occurrence's offset before that step: its offset after, less the growth of the
            // occurrences before it.
            while (before < positions.size() &&
                   positions[before] - qsizetype(before) * growth + oldSize <= offset)
                ++before;
            offset += qsizetype(before) * growth;
        }
    }
}

std::vector<int> TMapJournal::AllLines() const
{
    std::vector<int> lines;
    for (const std::vector<int> &editLines : FEditLines)
        lines.insert(lines.end(), editLines.begin(), editLines.end());
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

QByteArray TMapJournal::LineAfter(int line, int edit) const
{
    QByteArray bytes = FMap.LineBytes(line).toByteArray();
    qsizetype start = FMap.LineStart(line); // the line's start as the step being undone left it
    for (auto later = FSteps.rbegin(); later != FSteps.rend() && later->Edit > edit; ++later) {
        const TStep &undone = *later;
        const std::vector<qsizetype> &positions = undone.Replacement->Positions;
        const qsizetype growth = undone.NewBytes.size() - undone.OldBytes.size();
        const auto first = std::lower_bound(positions.begin(), positions.end(), start);
        const auto last = std::lower_bound(first, positions.end(), start + bytes.size());
        // From the right, so that the offsets on the left stay valid.
        for (auto at = last; at != first;) {
            --at;
            bytes.replace(*at - start, undone.NewBytes.size(), undone.OldBytes);
        }
        start -= qsizetype(first - positions.begin()) * growth;
    }
    return bytes;
}
