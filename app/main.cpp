// maptags: edits the device references of a map and its OPC client configuration.
#include "app/WindowProgram.h"
#include "support/HugePageHeap.h"
#include "support/MemoryGuard.h"

int main(int argc, char **argv)
{
    RestartWithHugePageHeap(argv);
    return RunWithMemoryGuard("maptags", [&] { return RunWindowProgram(argc, argv); });
}
