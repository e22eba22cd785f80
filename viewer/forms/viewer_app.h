// The program entry of the viewer: hands a command line's search text to
// the running windows, or opens this process's window and runs it.
#pragma once

// Returns the process's exit code (0).
int VocabrineMain(int argc, char** argv);
