// CVRIDM_OALD8: the IDM title of the Oxford Advanced Learner's Dictionary,
// 8th edition (IDM type 10, registered as its "oald8.data" folder). The
// container work is CVRIDM's; this class gives the index words and the
// headword of a record's title, renders entries (oald8_renderer.h), names
// the three media archives and knows the installed skin images.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

// The skin images' folder, relative to the folder that holds oald8.data.
inline constexpr const char kOald8SkinSubfolder[] = "chrome/oald8/skin/oald8";

class CVRIDM_OALD8 : public CVRIDM {
 public:
  CVRIDM_OALD8(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
               const std::string& code, uint32_t id, const std::string& dataDir);

  // The whole text of the title (markup dropped, a leading "the " and then
  // "The " removed); when it holds hs elements, also the text without them,
  // its blanks squeezed. References decoded in both.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The title with its character references decoded (markup stays).
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_A" US and "_B" UK pronunciations, "_I" thumbnails, below the source
  // folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;

  // The folder of the skin images: beside the oald8.data folder.
  std::string skinFolder;
};
