// CVRIDM_CALD2: the IDM title of the Cambridge Advanced Learner's
// Dictionary, 2nd edition (IDM type 6, registered as its "cald2" folder).
// The container work is CVRIDM's; a record's index title is its whole entry
// markup, from whose sort key (or headword element) this class takes the
// index word. The shown headword is the TITLE value as it stands (the
// base's). It renders entries (cald2_renderer.h) and names the British and
// American pronunciation archives.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

// What GetIndexWords throws for a title without a headword: neither marker,
// or a marker whose end never comes. The caller's guard makes either that
// record's failure (it gets no word).
inline constexpr int kCald2NoHeadwordMarker = 6;
inline constexpr int kCald2HeadwordNotEnded = 7;

class CVRIDM_CALD2 : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  // One word: the first sortkey value, else the text after the first
  // headword tag; cut at its first " 0", or when it has none at its first
  // " 1" (the homograph numbers of the sort keys).
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_K" British and "_S" American pronunciations, in the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;
};
