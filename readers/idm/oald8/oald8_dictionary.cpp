/*
 * Turns the titles and entries of one IDM dictionary into index words, headwords and page HTML,
 * leaving the container to the base class. The constructor derives the skin folder from the source
 * path, and XMLToHTML later hands it to the renderer with the render mode and the code. Index
 * words are built from the title's tokens that are not tags, while the headword keeps its markup.
 */
#include "readers/idm/oald8/oald8_dictionary.h"

#include "common/html_escape.h"
#include "common/markup.h"
#include "readers/idm/oald8/oald8_renderer.h"

namespace {

// The folder name every registered OALD8 source path ends in.
constexpr std::string_view kDataFolderName = "oald8.data";

bool IsTag(const std::string& token, std::string& name, std::string_view wanted) {
  return GetTagName(token, name, false) && name == wanted;
}

}  // namespace

CVRIDM_OALD8::CVRIDM_OALD8(uint32_t type, const std::string& displayName,
                           const std::string& source, const std::string& code, uint32_t id,
                           const std::string& dataDir)
    : CVRIDM(type, displayName, source, code, id, dataDir) {
  // The cut goes by length and does not compare the text: "/x/oald8/oald8.data" has 19 characters,
  // so 9 are kept and "/x/oald8/" remains. A shorter source than the folder name keeps nothing.
  const size_t keep = source.size() >= kDataFolderName.size() ? source.size() - kDataFolderName.size() : 0;
  skinFolder = source.substr(0, keep) + kOald8SkinSubfolder;
}

void CVRIDM_OALD8::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  std::vector<std::string> tokens;
  TokenizeMarkup(title, tokens, true);
  std::string text, name;
  bool hasHs = false;
  for (const std::string& t : tokens) {
    if (!GetTagName(t, name, false)) {
      text += t;
    } else if (name == "hs") {
      hasHs = true;
    }
  }
  std::string_view first = text;
  // The tests run in sequence, so "the The end" loses both articles but "The the apple" only the
  // first.
  if (first.starts_with("the ")) first.remove_prefix(4);
  if (first.starts_with("The ")) first.remove_prefix(4);
  std::string decoded;
  DecodeCharacterReferences(std::string(first), decoded);
  words.push_back(std::move(decoded));
  if (!hasHs) return;

  // The title without its hs elements (an unclosed one hides the rest).
  std::string rest;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (IsTag(tokens[i], name, "hs")) {
      while (i + 1 < tokens.size() && tokens[i + 1] != "</hs>") ++i;
      ++i;  // the "</hs>" itself, or past the end
      continue;
    }
    if (!GetTagName(tokens[i], name, false)) rest += tokens[i];
  }
  const size_t start = rest.find_first_not_of(' ');
  rest.erase(0, start == std::string::npos ? rest.size() : start);
  std::string squeezed;
  for (char c : rest) {
    // Squeezing comes before decoding, so blanks written as character references are not merged.
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed.push_back(c);
  }
  DecodeCharacterReferences(squeezed, decoded);
  words.push_back(std::move(decoded));
}

void CVRIDM_OALD8::TitleToHeadWord(std::string_view title, std::string& headWord) {
  DecodeCharacterReferences(std::string(title), headWord);
}

void CVRIDM_OALD8::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderOald8Entry(entryXml, html, RenderMode(), code, Oald8RenderContext{skinFolder});
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_OALD8::MediaArchives() const {
  // Static storage is needed because the returned span only points at the array.
  static constexpr IdmMediaArchive kArchives[] = {
      {"_A", IdmFolderBase::kSource, "/us_pron.skn/files.skn"},
      {"_B", IdmFolderBase::kSource, "/uk_pron.skn/files.skn"},
      {"_I", IdmFolderBase::kSource, "/thumb.skn/files.skn"},
  };
  return kArchives;
}
