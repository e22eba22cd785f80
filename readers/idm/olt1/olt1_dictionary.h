// CVRIDM_OLT1: the IDM title of the Oxford Learner's Thesaurus (IDM type 1,
// registered as its "Oxford Learner's Thesaurus" folder, whose archives lie
// in "olt1.data"). The container work is CVRIDM's; this class gives the
// index words and the headword of a record's TITLE, renders entries
// (olt1_renderer.h) and names the sound archive. Its pages show the
// information picture of the installed skin folder.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

// What GetIndexWords throws for a title without "<h>" ... "</h>"; the
// caller's guard makes it that record's failure (it gets no word).
inline constexpr int kOlt1NoHeadword = 3;

// The skin pictures' folder, relative to the registered folder.
inline constexpr const char kOlt1SkinSubfolder[] = "/chrome/olt1/skin/png/document/";

class CVRIDM_OLT1 : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  // The text of the first h element, with "sb/sth" (every one), then the
  // first "sth" and the first "sb" removed and its blanks squeezed; "in
  // favour (of..." gives "in favour" and "in favour of", a slash its two
  // alternatives. No word when nothing is left.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title's text without tags: the z_p element's text in parentheses
  // after a blank, a blank before the homograph number.
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_S" sounds, in the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;
};
