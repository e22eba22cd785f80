// The E-DIC 2 probe: a data set is the "dicts" folder of the product, with
// its configuration file and the fragment index of table U_015.
#pragma once

#include <string>

// True when folder is the "dicts" folder of an E-DIC 2 data set: the path
// ends in "/dicts" (case-sensitive), "config.ini" in it contains
// "<EDIC2DB>", "U_015/fragmens" holds at least 22 bytes, and the index
// container it names (byte 20: the name's length, the name from byte 21)
// exists as "U_015/<name>.inx". On true, title is "E-DIC 第2版" (UTF-8) and
// fingerprintFile that container's path; on false both stay as they were.
bool DetectEDIC2(const char* folder, std::string& title, std::string& fingerprintFile);
