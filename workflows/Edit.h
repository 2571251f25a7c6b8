#pragma once

#include "model/MapDocument.h"
#include "model/TreeChange.h"
#include "opcclient/opcclient.h"
#include "workflows/EditingState.h"
#include "workflows/References.h"
#include "workflows/WindowOps.h"

#include <QStringList>
#include <memory>
#include <vector>

// One edit of a session (a rename, a move or merge, the removal of unused servers) as the undo
// stack keeps it: what it changed in the map (where each new reference stands), in the
// configuration (the host it replaced, the entry it took out) and in the tree (the journal of its
// steps), and the change flags around it. Never a copy of the map. A workflow makes its changes
// through the edit, then calls Finish.
class TEdit {
public:
    explicit TEdit(TEditingState &state);
    TEdit(const TEdit &) = delete;
    TEdit &operator=(const TEdit &) = delete;

    // Replaces every occurrence of each old pattern in the map, pair after pair; returns the
    // number of occurrences. The lines changed count once however many pairs change them.
    qsizetype ReplaceInMap(const TReferencePatterns &patterns);
    // Takes as its own replacements that were already made in the map, recorded as ReplaceInMap
    // would have recorded them, and the lines they changed.
    void AdoptMapChanges(std::vector<TMapReplacement> changes, int changedLines);
    void SetHost(const std::shared_ptr<IXMLServerType> &server, const QString &host);
    // host: the entry's host as read (held, not read again, for the views of what changed).
    void DeleteServer(const std::shared_ptr<IXMLOpc_da_server_listType> &servers, int index,
                      const QString &host);
    // Room for more steps in the configuration, made before a deletion of many entries.
    void ReserveConfigSteps(qsizetype more);
    TTreeChange &Tree() { return FTree; }
    // Raises the flags and notes them as they stand after the edit.
    void Finish(bool mapChanged, bool configChanged);

    // Lines of the map and entries of the configuration the edit changed.
    int ChangedMapLines() const { return FChangedMapLines; }
    int ChangedConfigEntries() const { return int(FConfigSteps.size()); }
    bool ChangesTheMap() const { return !FMapChanges.empty(); }

    // The edit's journal, for the views of what changed: its replacements in the map, in the
    // order made, and its steps in the configuration (a host changed from Old to New, or the
    // entry of Old deleted).
    const std::vector<TMapReplacement> &MapChanges() const { return FMapChanges; }
    struct TConfigChange {
        QString Old, New;
        bool Deleted = false;
    };
    std::vector<TConfigChange> ConfigChanges() const;

    // The numbered lines that last logged the edit's change-log entries (by the edit itself or by
    // its last redo). An entry is not held beside its line: it is the line without its number.
    QStringList LoggedLines;
    // The entry texts (". A --> B"), in the order logged.
    QStringList LogEntries() const;

    // Back to the state before the edit, and forward to the state after it; they alternate.
    void Undo();
    void Redo();
    // The files were saved with this edit done: taking it back now leaves them unsaved.
    void MarkSaved() { FSavedDone = true; }

private:
    // A host changed (Server) or an entry taken out (Servers); OldHost is the entry's host
    // before the step.
    struct TConfigStep {
        std::shared_ptr<IXMLServerType> Server;
        QString OldHost, NewHost;
        std::shared_ptr<IXMLOpc_da_server_listType> Servers;
        int Index = 0;
        std::shared_ptr<IXMLRemovedItem> Removed;
    };

    TEditingState &FState;
    std::vector<TMapReplacement> FMapChanges;
    int FChangedMapLines = 0;
    std::vector<TConfigStep> FConfigSteps;
    TTreeChange FTree;
    bool FMapChangedBefore, FConfigChangedBefore;
    bool FMapChangedAfter = false, FConfigChangedAfter = false;
    bool FSavedDone = false;
};

// What the status line says of an edit: how many lines of the map and entries of the
// configuration it changed; a warning when no line of the map changed.
void ShowEditStatus(IWindowOps &window, const TEdit &edit, const QString &prefix = {});
