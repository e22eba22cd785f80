// CVRIDM_LAAD2: the IDM title of the Longman Advanced American Dictionary,
// 2nd edition (IDM type 5, installed as "Longman Advanced American
// Dictionary" with its archives in "data"). The container work is CVRIDM's;
// this class gives the index words and the headword of a record's
// TEXTTITLE, renders entries (laad2_renderer.h) and names the sound and
// picture archives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

class CVRIDM_LAAD2 : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  // The title with its numeric references decoded; an inverted title of
  // two parts ("Smith, Adam") also gives the two in reading order ("Adam
  // Smith"), unless the second is the article ("Hague, The").
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title with its numeric references and the four escaped characters
  // decoded; inversions stay.
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_S" headword sounds and "_I" pictures, below the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;
};
