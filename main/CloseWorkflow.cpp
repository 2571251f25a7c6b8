/*
 * Closing needs no work here: neither the state nor window is touched.
 */
#include "main/Workflows.h"

void RunClose(TEditingState &, IWindowOps &) {}
