// Where the system takes no advice about pages, buffers stay as they were allocated.
#include "model/LargeText.h"

void AdviseHugePages(void *, qsizetype) {}

void ReleaseUnusedTail(void *, qsizetype, qsizetype) {}
