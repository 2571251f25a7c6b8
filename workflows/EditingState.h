#pragma once

#include "files/FileStamp.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "opcclient/opcclient.h"

#include <QString>
#include <QStringList>
#include <memory>

// Everything an editing session holds, free of widgets so the workflows can run without a
// display. The main window owns one; tests and other front ends make their own.
struct TEditingState {
    TMapDocument Map;                                 // the lines of map.conf
    std::shared_ptr<IXMLOpcclientType> Configuration; // the loaded opcclient.conf
    QString ConfigPath;         // opcclient.conf beside the map path of the last load
    bool MapChanged = false;    // map lines changed since the last load
    bool ConfigChanged = false; // configuration changed since the last load
    int ChangeCounter = 0;      // number of the next change-log line
    TDeviceTree Tree;           // the devices of the map, as the tree view shows them
    // The tags of the map as the last load read it, counted by the scan that built the tree:
    // what TakeTagCensus gives until the map changes.
    TTagCensus LoadedMapCensus;

    // The files the edits belong to: the map and configuration paths of the last load that read
    // the map. Saving on close writes to these, whatever the path box says by then.
    QString LoadedMapPath;
    QString LoadedConfigPath;

    // The change-log lines since the last load or the last save, as the log shows them: what the
    // next save records beside its backups.
    QStringList UnsavedLogLines;
    // The files as the last save wrote them, while the session goes on after it; until then (not
    // Taken) the stamps the load took of the map document and the configuration stand.
    TFileStamp SavedMapStamp;
    TFileStamp SavedConfigStamp;
};
