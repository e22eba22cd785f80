// CVRCCJAD: a CCJAD folder ("...CCJAD" with its 26 letter files in "xmls")
// registered as a dictionary. How its letter files store and show an entry
// is not known here, so the reader keeps the folder and reads nothing: it
// offers no index words and shows a short notice instead of an entry.
#pragma once

#include <cstdint>
#include <string>

#include "readers/base/unreadable_format.h"

// What the reader shows as every heading and entry.
inline constexpr char kCCJADUnreadableText[] = "[CCJAD: entries cannot be read]";
// Why its index routine fails, as the index run tells it.
inline constexpr char kCCJADIndexFailure[] =
    "CCJAD の項目ファイル（xmls フォルダ）の読み込みには対応していないため、索引語を取り出せません";

class CVRCCJAD : public CVRUnreadableFormat {
 public:
  // Keeps the source folder; items are numbered (the base count from
  // divmap.dat, 0 without one). Opens nothing.
  CVRCCJAD(const std::string& displayName, const std::string& sourceFolder, const std::string& code,
           uint32_t id, const std::string& dataDir);

  std::string sourceFolder;  // the folder whose name ends in "CCJAD"
};
