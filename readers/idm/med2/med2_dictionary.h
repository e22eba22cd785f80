// CVRIDM_MED2: the IDM title of the Macmillan English Dictionary for
// Advanced Learners, 2nd edition (IDM type 8). The container work is
// CVRIDM's; a record's title is its whole entry markup, from whose
// MAINENTRY element this class takes the index word and the headword. It
// renders entries (med2_renderer.h) and names the pronunciation archive.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

class CVRIDM_MED2 : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  // One word: the MAINENTRY text without a leading "the " or "The ", with
  // "’" as "'" and the four entities decoded. None for a title without a
  // MAINENTRY element.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The MAINENTRY text with the four entities decoded (the string is kept
  // as it was for a title without MAINENTRY).
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_S" pronunciations, in the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;
};
