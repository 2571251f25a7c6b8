#pragma once

// The window program from its command line to the end of its event loop: the application, its
// title, icon, translations and style, the main window on the map the command line names. main()
// is this call; the start benchmark runs the same call in a child process of its own.
int RunWindowProgram(int &argc, char **argv);
