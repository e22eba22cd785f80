// CVRCCJAD: a CCJAD folder ("...CCJAD" with its 26 letter files in "xmls")
// registered as a dictionary. How its letter files store and show an entry
// is not known here, so the reader keeps the folder and reads nothing: it
// offers no index words and shows a short notice instead of an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"

// What the reader shows as every heading and entry.
inline constexpr char kCCJADUnreadableText[] = "[CCJAD: entries cannot be read]";

class CVRCCJAD : public CVRDictionary {
 public:
  // Keeps the source folder; items are numbered (the base count from
  // divmap.dat, 0 without one). Opens nothing.
  CVRCCJAD(const std::string& displayName, const std::string& sourceFolder, const std::string& code,
           uint32_t id, const std::string& dataDir);

  // No words can be taken from the letter files: nothing is written and the
  // result is false, so the index run never marks the dictionary "OK".
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // kCCJADUnreadableText; replaces out.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Appends kCCJADUnreadableText as one paragraph; title untouched.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;

  std::string sourceFolder;  // the folder whose name ends in "CCJAD"
};
