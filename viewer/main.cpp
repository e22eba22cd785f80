// Vocabrine, the viewer.
#include "viewer/forms/viewer_app.h"

int main(int argc, char** argv) { return VocabrineMain(argc, argv); }
