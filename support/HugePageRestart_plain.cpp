// Without glibc there is no such tunable: the program goes on as it started.
#include "support/HugePageHeap.h"

void RestartWithHugePageHeap(char **) {}
