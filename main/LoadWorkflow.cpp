#include "main/Workflows.h"

void RunLoad(TEditingState &, IWindowOps &) {}
