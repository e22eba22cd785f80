// CVRCuralex3: a Curalex3 data file ("data.qmx", its header recognised by
// DetectCuralex3) registered as a dictionary. How the container stores its
// compressed entries, its "addr.map" and its markup is not known here, so
// the reader keeps the two paths and reads nothing: it offers no index words
// and shows a short notice instead of an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"

// What the reader shows as every heading and entry.
inline constexpr char kCuralex3UnreadableText[] = "[qmx: entries cannot be read]";

class CVRCuralex3 : public CVRDictionary {
 public:
  // Keeps the data file and the path of "addr.map" in its folder; item ids
  // are the values of divmap.dat (none without one). Opens nothing.
  CVRCuralex3(const std::string& displayName, const std::string& dataFile, const std::string& code,
              uint32_t id, const std::string& dataDir);

  // No words can be taken from the container: nothing is written and the
  // result is false, so the index run never marks the dictionary "OK".
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // kCuralex3UnreadableText; replaces out.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Appends kCuralex3UnreadableText as one paragraph; title untouched.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;

  std::string dataFile;     // the data file the probe read
  std::string addrMapPath;  // "addr.map" beside it
};
