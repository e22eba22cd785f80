// Recognising a binary user dictionary from its data file.
#pragma once

#include <string>

// True when "entry.dat" lies beside the data file and the data file's
// header begins with the length-prefixed texts "Vocabrine Binary Dic" and
// "1.0" followed by the length-prefixed title; title then receives the title
// bytes (UTF-8) up to a zero byte. False, title untouched, when entry.dat is
// missing, the path names no folder, or the header differs or ends early.
bool ReadBinaryDicTitle(const char* dataPath, std::string& title);
