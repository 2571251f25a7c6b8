/*
 * Refuses every drop, and a move leaves state and window unchanged.
 */
#include "main/Workflows.h"

bool AcceptsDeviceDrop(const TDeviceNode *, const TDeviceNode *) { return false; }
void RunMove(TEditingState &, IWindowOps &, TDeviceNode *, TDeviceNode *) {}
