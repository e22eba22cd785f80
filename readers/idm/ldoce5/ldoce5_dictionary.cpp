/*
 * Turns the records of one IDM title into index words, headwords and pages. The constructor only
 * tells the two side archives their paths below the data folder; they are read when an entry first
 * refers to them. Rendering lends both archives to the entry renderer, then passes the same page
 * to the base class. A title without a headword ends in a thrown integer, which callers must
 * expect.
 */
#include "readers/idm/ldoce5/ldoce5_dictionary.h"

#include "common/html_escape.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/ldoce5/ldoce5_renderer.h"

CVRIDM_LDOCE5::CVRIDM_LDOCE5(uint32_t type, const std::string& displayName,
                             const std::string& source, const std::string& code, uint32_t id,
                             const std::string& dataDir)
    : CVRIDM(type, displayName, source, code, id, dataDir) {
  wordFamilyContent.SetFolder(dataFolder + "/word_families.skn/files.skn");
  etymologyContent.SetFolder(dataFolder + "/etymologies.skn/files.skn");
}

void CVRIDM_LDOCE5::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  // Cleared before either throw, so a failed title leaves an empty list.
  words.clear();
  constexpr std::string_view kOpen = "<hwd>", kClose = "</hwd>";
  const size_t open = title.find(kOpen);
  if (open == std::string_view::npos) throw kLdoce5NoHeadword;
  const size_t begin = open + kOpen.size();
  // Searching from begin ignores a closing tag that stands before the opening one.
  const size_t close = title.find(kClose, begin);
  if (close == std::string_view::npos) throw kLdoce5NoHeadword;
  std::string headword;
  // Decoded before the split, so AT&amp;T, &quot;x&quot; yields AT&T and "x" AT&T.
  AppendUnescapedHtml(title.substr(begin, close - begin), headword);
  if (headword.find(", ") == std::string::npos) {
    words.push_back(std::move(headword));
    return;
  }
  // "A, B": A, and B A unless B is the article; any other split is kept whole.
  std::vector<std::string> parts;
  ExpandHeadWordVariants(headword, parts, false);
  // "a, b, c" gives three parts and "a, " one; both stay whole.
  if (parts.size() != 2) {
    words.push_back(std::move(headword));
    return;
  }
  words.push_back(parts[0]);
  if (parts[1] != "the" && parts[1] != "The") words.push_back(parts[1] + " " + parts[0]);
}

void CVRIDM_LDOCE5::TitleToHeadWord(std::string_view title, std::string& headWord) {
  headWord.clear();
  AppendUnescapedHtml(title, headWord);
}

void CVRIDM_LDOCE5::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderLdoce5Entry(entryXml, html, RenderMode(), code,
                    Ldoce5RenderContext{&wordFamilyContent, &etymologyContent});
  // Skipped when the renderer throws for an unknown reference.
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_LDOCE5::MediaArchives() const {
  // Static, because the returned span only points at the array.
  static constexpr IdmMediaArchive kArchives[] = {
      {"_G", IdmFolderBase::kData, "/gb_hwd_pron.skn/files.skn"},
      {"_U", IdmFolderBase::kData, "/us_hwd_pron.skn/files.skn"},
      {"_E", IdmFolderBase::kData, "/exa_pron.skn/files.skn"},
      {"_S", IdmFolderBase::kData, "/sfx.skn/files.skn"},
      {"_I", IdmFolderBase::kData, "/picture.skn/files.skn"},
  };
  return kArchives;
}
