#pragma once

#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Renames of devices and sub-devices and moves of devices to other servers, taken together as a
// script lists them, so that the map is searched and rewritten once for all of them rather than
// once for each. Both rewrite a node's references "DA.[host{id}].path." under every class
// identifier, each keeping its own: a rename changes the path's last element, a move the host.
//
// Each edit is checked and made in the tree when it is added, in order, so that the next one
// finds the tree as the ones before it left it. Apply then finds every reference of every edit
// in one pass over the map's bytes and rewrites them in another; each edit comes out as the edit
// RunRename or RunMove would have made of it after the ones before it: the same replacements
// recorded at the same places, the same tree change, flags, questions, change-log line and status
// line.
//
// That holds because an edit joins only where no other edit of the batch can touch its
// references: not the same node, nor an ancestor or descendant of one, with servers written
// "[host{...}]" and no bracket or brace in the paths beyond them, and no name ending in "DA" (a
// reference could then run into the next one). The map's encoding must keep ASCII bytes as
// ASCII characters (UTF-8 and single-byte code pages). A map in which a class identifier holds
// the start of another reference is rewritten one edit after another, as the workflows would.
// Any other edit is left to RunRename or RunMove, and so is a move that merges or leaves its
// server without devices: what it does then depends on a search of the whole map.
class TDeviceEditBatch {
public:
    TDeviceEditBatch(TEditingState &state, IWindowOps &window);
    TDeviceEditBatch(const TDeviceEditBatch &) = delete;
    TDeviceEditBatch &operator=(const TDeviceEditBatch &) = delete;

    // Renames the device or sub-device to newName (an element, dots already replaced) in the tree
    // and takes it into the batch. Does nothing and returns false where RunRename would refuse
    // the rename or change nothing, or where the rename cannot join this batch.
    bool AddRename(TDeviceNode *device, const QString &newName);
    // Moves the device to the server in the tree and takes it into the batch. Does nothing and
    // returns false where RunMove would refuse the drop, merge the device or delete its server,
    // or where the move cannot join this batch.
    bool AddMove(TDeviceNode *device, TDeviceNode *server);
    bool IsEmpty() const { return FEdits.empty(); }

    struct TResult {
        // The edits made, in the order added. A move that found no reference is made, as
        // RunMove makes it: its status says that no line changed.
        std::vector<std::unique_ptr<TEdit>> Edits;
        // The rename that found no reference in the map (shown as RunRename shows it) or the move
        // the user declined, with those after it taken back from the tree; -1 when every edit was
        // made.
        int Failed = -1;
    };
    // Rewrites the map for the edits added, then, for each in turn, asks what RunMove asks, logs
    // it and shows its status; the batch is empty again afterwards.
    TResult Apply();

private:
    // A script may hold millions of edits: each keeps only what tells its references apart.
    struct TRewrite {
        std::unique_ptr<TEdit> Edit;
        // Of FLeadTexts: "DA.[host{" before the class identifier, before the edit and after.
        int Lead, NewLead;
        // What follows the class identifier, before the edit and after: "}].D1.", "}].D2."
        QByteArray TailBytes, NewTailBytes;
        bool Move;
        std::vector<QByteArray> Ids; // class identifiers the map writes, in the order it first does
        std::vector<QByteArray> NewBytes; // for each identifier: the reference as edited
    };
    struct TMatch {
        qsizetype At;
        int Size;
        int Rewrite;
        int Id;
    };

    // Whether the node's references can be told apart from the batch's others.
    bool Joins(const TDeviceNode &device) const;
    // The lead's place in FLeadTexts, added there when new.
    int LeadIndex(const QString &lead, const QByteArray &bytes);
    // Takes the edit whose tree change is made into the batch: oldPath and newPath are its
    // references with the class identifier written "{...}" and a "." at the end. False, with the
    // tree change not yet made, when their form lets them run into other references.
    bool Take(TDeviceNode *device, const QString &oldPath, const QString &newPath, bool move,
              const std::function<void(TTreeChange &)> &change);
    // The matches in the map's order; tangled when a class identifier the pass read holds the
    // start of a reference, which an edit could rewrite inside another's reference.
    std::vector<TMatch> FindReferences(bool &tangled);
    // The replacements of the matches found (lineOf: the line of each), one for each edit and
    // identifier, as the workflows one after another would record them.
    std::vector<std::vector<TMapReplacement>>
    Records(const std::vector<TMatch> &matches, const std::vector<int> &lineOf, int edits) const;
    // Each edit's replacements made alone, in turn, as the workflows make them.
    void RewriteOneByOne(TResult &result);
    // The edit's question, log line and status line, as its workflow shows them once its
    // replacements are known; false when it fails there (no reference, or a move declined).
    bool Report(TRewrite &rewrite);
    // The edits from this one on taken back, this one counted as the one that failed.
    void TakeBackFrom(int index, TResult &result);
    void Clear();

    TEditingState &FState;
    IWindowOps &FWindow;
    std::vector<TRewrite> FEdits;
    // The edited nodes and every ancestor of one.
    std::unordered_set<const TDeviceNode *> FNodes, FAncestors;
    // The path of an edit's node as the tree shows it, before or after, with its "." at the end.
    QString PathOf(const TRewrite &rewrite, bool edited) const;

    // The leads of the edits, each once, and the edits by lead, then by tail.
    std::vector<QString> FLeadTexts;
    std::vector<QByteArray> FLeadBytes;
    std::unordered_map<std::string_view, int> FLeads;
    std::vector<std::unordered_map<std::string_view, int>> FTails;
    qsizetype FLongestLead = 0, FLongestTail = 0;
};
