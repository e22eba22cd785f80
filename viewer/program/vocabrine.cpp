// Vocabrine, the viewer: each window is a process of its own; a start with
// a command line hands its search text to the running windows.
#include "platform/qt/program_version.h"
#include "viewer/forms/viewer_app.h"

VR_PROGRAM_VERSION_MARK(VR_PRODUCT_VERSION, VR_FILE_VERSION)

int main(int argc, char** argv) { return VocabrineMain(argc, argv); }
