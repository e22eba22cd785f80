// CVRIDM_CGE: the three IDM archives of the Cambridge grammar reference
// (type 11 the A-Zs, 12 the Chapters, 13 the Glossary), each registered as
// its archive folder below "data". A record's title is its whole page: the
// index word and the headword are the page's first heading; pages render
// through cge_renderer.h; sounds come from the sound archive of the data
// folder, pictures straight from the installed skin.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "readers/idm/idm_dictionary.h"

class CVRIDM_CGE : public CVRIDM {
 public:
  CVRIDM_CGE(uint32_t type, const std::string& displayName, const std::string& sourceFolder,
             const std::string& code, uint32_t id, const std::string& dataDir);

  // The title of a page: for a glossary page one of the two fixed titles
  // its markup asks for, else the text of its first heading (tags left
  // out, numeric references decoded, control bytes dropped). Leaves title
  // untouched when the page has no heading.
  void ExtractPageTitle(std::string_view page, std::string& title) const;

  // The page title as the one index word; none when it is empty.
  void GetIndexWords(std::string_view title, std::vector<std::string>& words) override;
  // The page title written over headWord; headWord kept when there is none.
  void TitleToHeadWord(std::string_view title, std::string& headWord) override;
  void XMLToHTML(std::string_view entryXml, std::string& html) override;
  // "_S": the sound archive of the data folder.
  std::span<const IdmMediaArchive> MediaArchives() const override;

  // The installed skin pictures pages show (no "/" at the end).
  std::string PictureFolder() const;
};
