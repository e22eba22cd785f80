// The SRD probe: an SRD dictionary is a folder of seven fixed files.
#pragma once

#include <string>

// True when all seven files of an SRD dictionary are in the folder: "en.dat",
// "id.dat", "main.txt", "miden.txt", "midtr.txt", "rnoff.dat", "tr.dat".
bool DetectSRD(const char* folder);
