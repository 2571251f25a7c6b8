/*
 * A rename request returns at once, leaving state and window unchanged.
 */
#include "main/Workflows.h"

void RunRename(TEditingState &, IWindowOps &, TDeviceNode *) {}
