// The CCJAD probe: a folder named "CCJAD" with its 26 letter files.
#pragma once

#include <string>

// True when the folder path ends in "CCJAD" (capitals, its only occurrence)
// and its "xmls" subfolder holds the 26 letter files "a.xml" to "z.xml".
bool DetectCCJAD(const char* folder);
