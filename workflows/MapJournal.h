#pragma once

#include "model/MapDocument.h"

#include <QByteArray>
#include <vector>

class TEdit;

// The map lines a run of edits changed, read from what each of their replacements recorded
// (where its new pattern stands), with each line's bytes as it read after any of the edits:
// never a copy of the map. The edits are given in the order they were made, the document as the
// last one left it. A replacement never adds or removes a line break, so a line keeps its number
// throughout.
class TMapJournal {
public:
    TMapJournal(const TMapDocument &map, const std::vector<const TEdit *> &edits);

    int EditCount() const { return int(FEditLines.size()); }
    // The lines the edit changed: distinct, ascending, 0-based.
    const std::vector<int> &Lines(int edit) const { return FEditLines[size_t(edit)]; }
    // Every line some edit changed: distinct, ascending.
    std::vector<int> AllLines() const;

    // The line's bytes without its line break, in the document's encoding, as they stood after
    // the edit (-1: before the first edit).
    QByteArray LineAfter(int line, int edit) const;

private:
    struct TStep {
        const TMapReplacement *Replacement;
        int Edit;
        QByteArray OldBytes, NewBytes;
    };
    // Moves offsets of the document as step `step` left it to where they stand in it now.
    void MapForward(std::vector<qsizetype> &offsets, size_t step) const;

    const TMapDocument &FMap;
    std::vector<TStep> FSteps;
    std::vector<std::vector<int>> FEditLines;
};
