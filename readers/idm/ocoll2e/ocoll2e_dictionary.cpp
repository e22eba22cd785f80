/*
 * Turns a title into its index words and headword and hands entries to the renderer. Both title
 * methods start from ShownTitle, so they see the same text. GetIndexWords then takes the first
 * form that fits, in the order trade mark, slash, comma, whole text.
 */
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"

#include "common/html_escape.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/ocoll2e/ocoll2e_renderer.h"

namespace {

constexpr std::string_view kTradeMark = "\xE2\x84\xA2";  // U+2122

// The title as shown: the first spaced dash closed up, references decoded.
std::string ShownTitle(std::string_view title) {
  std::string text(title);
  // The later blank goes first, so that dash still points at the earlier one: "a - b" becomes "a
  // -b", then "a-b".
  if (const size_t dash = text.find(" - "); dash != std::string::npos) text.erase(dash + 2, 1).erase(dash, 1);
  std::string decoded;
  DecodeNumericReferences(text, decoded);
  return decoded;
}

}  // namespace

void CVRIDM_OCOLL2E::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  std::string text = ShownTitle(title);
  if (const size_t mark = text.find(kTradeMark); mark != std::string::npos) {
    std::string plain = text;
    plain.erase(mark, kTradeMark.size());
    // Only a blank left at the very end goes: "Brand ™" gives "Brand".
    if (!plain.empty() && plain.back() == ' ') plain.pop_back();
    words.push_back(std::move(text));
    words.push_back(std::move(plain));
  } else if (text.find('/') != std::string::npos) {
    ExpandSlashAlternatives(text, words);
  } else if (text.find(", ") != std::string::npos) {
    std::vector<std::string> variants;
    ExpandHeadWordVariants(text, variants, true);
    for (std::string& v : variants) {
      if (v != "etc.") words.push_back(std::move(v));
    }
  } else {
    words.push_back(std::move(text));
  }
}

void CVRIDM_OCOLL2E::TitleToHeadWord(std::string_view title, std::string& headWord) {
  headWord = ShownTitle(title);
}

void CVRIDM_OCOLL2E::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderOcoll2eEntry(entryXml, html, RenderMode(), code);
  CVRIDM::XMLToHTML(entryXml, html);
}
