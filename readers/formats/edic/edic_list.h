// The E-DIC list file's header, shared by the probe and the reader.
#pragma once

#include <cstdint>
#include <string>

// What the E-DIC reader keeps of a list file's 32-byte header.
struct E_DIC_LST_INFO {
  uint32_t entryRefBase = 0;    // header bytes 8-11
  uint32_t recordCount = 0;     // header bytes 12-15
  uint32_t recordSize = 0;      // header bytes 16-19
  uint32_t headwordLength = 0;  // header bytes 20-23
  uint32_t secondLength = 0;    // header bytes 24-27
  bool loaded = false;          // true once the header was read
};

// Reads the header of a volume's list file into info. False (info not
// loaded) when the file is missing, unreadable or shorter than 32 bytes.
bool ReadEdicListFile(E_DIC_LST_INFO& info, const std::string& path);

// True when folder + "/LST/ALL1.LST" exists and holds at least 32 bytes;
// title becomes "E-DIC" and listFilePath that file's path, on success only.
bool DetectEDic(const char* folder, std::string& title, std::string& listFilePath);
