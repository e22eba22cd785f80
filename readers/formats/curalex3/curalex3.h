// CVRCuralex3: a Curalex3 data file ("data.qmx", its header recognised by
// DetectCuralex3) registered as a dictionary. How the container stores its
// compressed entries, its "addr.map" and its markup is not known here, so
// the reader keeps the two paths and reads nothing: it offers no index words
// and shows a short notice instead of an entry.
#pragma once

#include <cstdint>
#include <string>

#include "readers/base/unreadable_format.h"

// What the reader shows as every heading and entry.
inline constexpr char kCuralex3UnreadableText[] = "[qmx: entries cannot be read]";
// Why its index routine fails, as the index run tells it.
inline constexpr char kCuralex3IndexFailure[] =
    "qmx 形式の圧縮された項目（data.qmx）の読み込みには対応していないため、索引語を取り出せません";

class CVRCuralex3 : public CVRUnreadableFormat {
 public:
  // Keeps the data file and the path of "addr.map" in its folder; item ids
  // are the values of divmap.dat (none without one). Opens nothing.
  CVRCuralex3(const std::string& displayName, const std::string& dataFile, const std::string& code,
              uint32_t id, const std::string& dataDir);

  std::string dataFile;     // the data file the probe read
  std::string addrMapPath;  // "addr.map" beside it
};
