// CVRIDM_LDOCE5: the IDM title of the Longman Dictionary of Contemporary
// English, 5th edition (IDM type 4, registered as its "LDOCE5" folder, its
// archives in "ldoce5.data"). The container work is CVRIDM's; this class
// gives the index words and the headword of a record's title, renders
// entries (ldoce5_renderer.h) with the word families and etymologies of its
// two side archives, and names its five media archives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_side_archive.h"

class CVRIDM_LDOCE5 : public CVRIDM {
 public:
  CVRIDM_LDOCE5(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
                const std::string& code, uint32_t id, const std::string& dataDir);

  // The text of the title's first hwd element, references decoded; an
  // inverted name of two parts ("Smith, John") also in natural order, unless
  // the second is the article. Throws kLdoce5NoHeadword (3) for a title
  // without an hwd element.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title with its four entities decoded (markup stays).
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  // Throws kLdoce5UnknownReference (100) for a reference it does not know.
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_G" and "_U" headword pronunciations, "_E" examples, "_S" sound
  // effects, "_I" pictures, below the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;

  // The side archives, read when an entry first needs one.
  Ldoce5SideArchive wordFamilyContent{"<wf id=\"", "</wf>"};
  Ldoce5SideArchive etymologyContent{"<Entry id=\"", "</Entry>"};
};
