// CVRIDM_OCOLL2E: the IDM title of the Oxford Collocations Dictionary, 2nd
// edition (IDM type 2, registered as its "Oxford Collocations Dictionary"
// folder, whose archives lie in "ocoll2e.data"). The container work is
// CVRIDM's; this class gives the index words and the headword of a
// record's TEXTTITLE and renders entries (ocoll2e_renderer.h). Its entries
// link no media, so it names no media archive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

class CVRIDM_OCOLL2E : public CVRIDM {
 public:
  using CVRIDM::CVRIDM;

  // The title with its first " - " made "-" and its numeric references
  // decoded; with a trade mark sign, that text and the text without the
  // sign; else its slash alternatives, or its comma-separated variants
  // ("and"/"or" split, "etc." left out), or the text itself.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title with its first " - " made "-" and its numeric references
  // decoded.
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
};
