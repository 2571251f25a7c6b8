// maptags: edits the device references of a map and its OPC client configuration.
#include "app/WindowProgram.h"

int main(int argc, char **argv)
{
    return RunWindowProgram(argc, argv);
}
