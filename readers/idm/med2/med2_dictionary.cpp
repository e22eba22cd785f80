#include "readers/idm/med2/med2_dictionary.h"

#include <optional>

#include "common/html_escape.h"
#include "readers/idm/med2/med2_renderer.h"

namespace {

constexpr std::string_view kMainEntryOpen = "<MAINENTRY";
constexpr std::string_view kMainEntryClose = "</MAINENTRY>";
// One headword is written with markup; its word is the plain form.
constexpr std::string_view kWaterMarkup = "H<SUB>2</SUB>O";
constexpr std::string_view kWater = "H2O";

// The text of the first MAINENTRY element, verbatim: from the first ">"
// after its name to the first "</MAINENTRY>" after that, or to the end.
// Nothing when the title has no MAINENTRY tag.
std::optional<std::string_view> MainEntryText(std::string_view title) {
  const size_t tag = title.find(kMainEntryOpen);
  if (tag == std::string_view::npos) return std::nullopt;
  const size_t gt = title.find('>', tag + kMainEntryOpen.size());
  if (gt == std::string_view::npos) return std::string_view();  // the tag never ends
  const std::string_view text = title.substr(gt + 1);
  return text.substr(0, text.find(kMainEntryClose));
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t at = 0;
  for (size_t hit = s.find(from); hit != std::string::npos; hit = s.find(from, at)) {
    out.append(s, at, hit - at).append(to);
    at = hit + from.size();
  }
  if (at == 0) return;
  out.append(s, at);
  s = std::move(out);
}

}  // namespace

void CVRIDM_MED2::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  const std::optional<std::string_view> text = MainEntryText(title);
  if (!text) return;
  std::string_view head = *text;
  if (head.starts_with("the ") || head.starts_with("The ")) head.remove_prefix(4);
  std::string word(head == kWaterMarkup ? kWater : head);
  ReplaceAll(word, "’", "'");
  std::string decoded;
  UnescapeHtml(word, decoded);
  words.push_back(std::move(decoded));
}

void CVRIDM_MED2::TitleToHeadWord(std::string_view title, std::string& headWord) {
  if (const std::optional<std::string_view> text = MainEntryText(title)) headWord.assign(*text);
  if (headWord == kWaterMarkup) headWord = kWater;
  const std::string shown = headWord;
  UnescapeHtml(shown, headWord);
}

void CVRIDM_MED2::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderMed2Entry(entryXml, html, RenderMode(), code);
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_MED2::MediaArchives() const {
  static constexpr IdmMediaArchive kArchives[] = {
      {"_S", IdmFolderBase::kData, "/pron.skn/files.skn"},
  };
  return kArchives;
}
