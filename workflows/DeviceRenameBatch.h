#pragma once

#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Renames of devices and sub-devices taken together, as a script lists them, so that the map is
// searched and rewritten once for all of them rather than once for each.
//
// Each rename is checked and made in the tree when it is added, in order, so that the next one
// finds the tree as the ones before it left it. Apply then finds every reference of every rename
// in one pass over the map's bytes and rewrites them in another; each rename comes out as the
// edit RunRename would have made of it after the ones before it: the same replacements recorded
// at the same places, the same tree change, flags, change-log line and status line.
//
// That holds because a rename joins only where no other rename of the batch can touch its
// references: not the same node, nor an ancestor or descendant of one, with a server written
// "[host{...}]" and no bracket or brace in the paths beyond it, and no name ending in "DA" (a
// reference could then run into the next one). The map's encoding must keep ASCII bytes as
// ASCII characters (UTF-8 and single-byte code pages). Any other rename is left to RunRename.
class TDeviceRenameBatch {
public:
    TDeviceRenameBatch(TEditingState &state, IWindowOps &window);
    TDeviceRenameBatch(const TDeviceRenameBatch &) = delete;
    TDeviceRenameBatch &operator=(const TDeviceRenameBatch &) = delete;

    // Renames the device or sub-device to newName (an element, dots already replaced) in the tree
    // and takes it into the batch. Does nothing and returns false where RunRename would refuse
    // the rename or change nothing, or where the rename cannot join this batch.
    bool Add(TDeviceNode *device, const QString &newName);
    bool IsEmpty() const { return FRenames.empty(); }

    struct TResult {
        // The renames made, in the order added.
        std::vector<std::unique_ptr<TEdit>> Edits;
        // The rename that found no reference in the map (shown as RunRename shows it), with
        // those after it taken back from the tree; -1 when every rename was made.
        int Failed = -1;
    };
    // Rewrites the map for the renames added, then logs each and shows its status; the batch is
    // empty again afterwards.
    TResult Apply();

private:
    // A script may hold millions of renames: each keeps only what tells its references apart.
    struct TRename {
        std::unique_ptr<TEdit> Edit;
        int Lead; // of FLeadTexts: "DA.[host{" before the class identifier
        // What follows the class identifier, before the rename and after: "}].D1.", "}].D2."
        QByteArray TailBytes, NewTailBytes;
        std::vector<QByteArray> Ids; // class identifiers the map writes, in the order it first does
        std::vector<QByteArray> NewBytes; // for each identifier: the reference as renamed
    };
    struct TMatch {
        qsizetype At;
        int Size;
        int Rename;
        int Id;
    };

    // Whether the rename's references can be told apart from the batch's others.
    bool Joins(const TDeviceNode &device) const;
    std::vector<TMatch> FindReferences();
    // The replacements of the matches found (lineOf: the line of each), one for each rename and
    // identifier, as RunRename one after another would record them.
    std::vector<std::vector<TMapReplacement>>
    Records(const std::vector<TMatch> &matches, const std::vector<int> &lineOf, int renames) const;
    void Clear();

    TEditingState &FState;
    IWindowOps &FWindow;
    std::vector<TRename> FRenames;
    // The renamed nodes and every ancestor of one.
    std::unordered_set<const TDeviceNode *> FNodes, FAncestors;
    // The path of a rename as the tree shows it, old or new, with its "." at the end.
    QString PathOf(const TRename &rename, bool renamed) const;

    // The leads of the renames, each once, and the renames by lead, then by tail.
    std::vector<QString> FLeadTexts;
    std::vector<QByteArray> FLeadBytes;
    std::unordered_map<std::string_view, int> FLeads;
    std::vector<std::unordered_map<std::string_view, int>> FTails;
    qsizetype FLongestLead = 0, FLongestTail = 0;
};
