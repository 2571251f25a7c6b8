#pragma once

#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "opcclient/opcclient.h"

#include <QString>
#include <memory>

// Everything the main window edits, free of widgets so the workflows can run without a display.
// TForm1 derives from it, so the fields keep their names on the window.
struct TEditingState {
    TMapDocument slMap;                       // the lines of map.conf
    std::shared_ptr<IXMLOpcclientType> OPCCL; // the loaded opcclient.conf
    QString FOPCFileName;                     // opcclient.conf beside the map path of the last load
    bool FMAPChanged = false;                 // map lines changed since the last load
    bool FOPCChanged = false;                 // configuration changed since the last load
    int FCOunter = 0;                         // number of the next change-log line
    TDeviceTree Tree;                         // the nodes tv1 shows

    // The files the edits belong to: the map and configuration paths of the last load that read
    // the map. Saving on close writes to these, whatever the path box says by then.
    QString FLoadedMapPath;
    QString FLoadedOPCFileName;
};
