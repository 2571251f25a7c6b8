#pragma once

#include "workflows/EditingState.h"
#include "workflows/References.h"

#include <QString>
#include <vector>

// What a rename to a name would do, shown while the name is typed.
struct TRenamePreview {
    // One changed line, before and after, with the changed part of each as (start, length).
    struct TLine {
        int Number = 0; // from 1
        QString Before, After;
        qsizetype BeforeStart = 0, BeforeLength = 0;
        qsizetype AfterStart = 0, AfterLength = 0;
    };
    bool Unchanged = false; // the name as it is: OK renames nothing
    QString Refusal;        // why the rename would refuse the name; empty when it would not
    int MapLines = 0;       // lines of the map the rename changes
    int ConfigEntries = 0;  // entries of opcclient.conf it changes
    std::vector<TLine> FirstLines;
};

// The preview of a rename of one node. The map is searched once, when the previewer is made (the
// node's references do not depend on the new name); each name typed then costs the refusal checks
// and the rewriting of the first few lines, however large the map.
class TRenamePreviewer {
public:
    static constexpr size_t ShownLines = 5;

    TRenamePreviewer(const TEditingState &state, const TDeviceNode &node);

    // The preview for the text in the rename's input box.
    TRenamePreview For(const QString &typed) const;

private:
    const TEditingState &FState;
    const TDeviceNode &FNode;
    QString FOldValue;
    TReferencePatterns FReferences;
    int FMapLines = 0;
    std::vector<int> FFirstLines;
    int FConfigEntries = 0;
};
