// The base of the readers of formats that are recognised and registered but
// whose entries are not read here (CCJAD, Curalex3): the dictionary is made
// and listed, offers no index words and shows one short notice instead of
// every heading and entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/vr_dictionary.h"

class CVRUnreadableFormat : public CVRDictionary {
 public:
  // notice: the text shown as every heading and entry; indexFailure: why
  // no index can be made, for the index run to tell (both static storage).
  CVRUnreadableFormat(const std::string& displayName, const std::string& code, uint32_t id,
                      const std::string& dataDir, const char* notice, const char* indexFailure);

  // No words can be taken from the entries: nothing is written and the
  // result is false, so the index run never marks the dictionary "OK" (an
  // index routine that does nothing and says so would leave a dictionary
  // marked built that no search can find).
  bool MakeIndex(IndexSink& sink, const IndexMakeOptions& options) override;
  // indexFailure: the index run names it beside the failed build.
  std::string IndexFailureReason() const override;
  // The notice; replaces out.
  void GetUTF8HeadWord(uint32_t itemId, std::string& out) override;
  // Appends the notice as one paragraph; title untouched.
  void GetHTML(uint32_t entryKey, const std::vector<uint32_t>& subPositions, bool markAnchor,
               int lineHeight, std::string& title, std::string& html) override;

 private:
  const char* notice_;
  const char* indexFailure_;
};
