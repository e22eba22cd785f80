/*
 * Turns a record's title into index words and a headword, and passes entries to the renderer. Both
 * title paths decode numeric references first.
 */
#include "readers/idm/laad2/laad2_dictionary.h"

#include "common/html_escape.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/laad2/laad2_renderer.h"

void CVRIDM_LAAD2::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  std::string decoded;
  DecodeNumericReferences(std::string(title), decoded);
  // The blank counts: "Smith,Adam" stays one word.
  if (decoded.find(", ") != std::string::npos) {
    std::vector<std::string> parts;
    ExpandHeadWordVariants(decoded, parts, false);
    // With any other number the parts are discarded, so "a, b, c" is indexed whole.
    if (parts.size() == 2) {
      words.push_back(parts[0]);
      if (parts[1] != "the" && parts[1] != "The") words.push_back(parts[1] + " " + parts[0]);
      return;
    }
  }
  words.push_back(std::move(decoded));
}

void CVRIDM_LAAD2::TitleToHeadWord(std::string_view title, std::string& headWord) {
  std::string decoded;
  DecodeNumericReferences(std::string(title), decoded);
  // Runs second, so "&#38;amp;" becomes "&amp;" and then "&".
  UnescapeHtml(decoded, headWord);
}

void CVRIDM_LAAD2::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderLaad2Entry(entryXml, html, RenderMode(), code);
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_LAAD2::MediaArchives() const {
  static constexpr IdmMediaArchive kArchives[] = {
      {"_S", IdmFolderBase::kData, "/sound.skn/files.skn"},
      {"_I", IdmFolderBase::kData, "/pic.skn/files.skn"},
  };
  // The array is static, so the span outlives the call.
  return kArchives;
}
