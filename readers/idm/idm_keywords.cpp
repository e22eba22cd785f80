/*
 * Pulls the marked texts out of a rendered page and turns such texts into index words. The harvest
 * walks the page once per kind of mark and hands each text to a sink by reference. The split
 * cleans its text in place, decodes it, and adds either one forward word or a sorted set of
 * keyword variants to the collector. Tags have to be removed before references are decoded, or a
 * decoded "<" would be taken for markup.
 */
#include "readers/idm/idm_keywords.h"

#include <algorithm>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/string_utils.h"
#include "index/index_kind.h"
#include "readers/idm/render/idm_markers.h"

namespace {

constexpr size_t kNpos = std::string::npos;

// One string is refilled for each match, so a sink may edit it but must copy what it wants to
// keep. The closing mark is sought from the end of the opening one, so other marks in between stay
// part of the text.
void HarvestPairs(std::string_view html, std::string_view open, std::string_view close,
                  bool derived, const IdmHarvestSink& sink) {
  std::string text;
  size_t pos = 0;
  for (;;) {
    const size_t at = html.find(open, pos);
    if (at == std::string_view::npos) return;
    const size_t begin = at + open.size();
    const size_t end = html.find(close, begin);
    if (end == std::string_view::npos) return;
    if (end > begin) {
      text.assign(html.substr(begin, end - begin));
      sink(text, derived);
    }
    pos = end + close.size();
  }
}

void SqueezeBlanks(std::string& s) {
  // The search resumes at the same place after an erase, so a run of any length shrinks to one
  // blank: three blanks become two, then one.
  for (size_t at = s.find("  "); at != kNpos; at = s.find("  ", at)) s.erase(at, 1);
}

void TrimLeadingBlanks(std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  s.erase(0, first == kNpos ? s.size() : first);
}

void Add(IndexWordCollector& words, char kind, std::string_view word, uint32_t record, std::u16string& wide) {
  Utf8ToWide(word, wide);
  words.Add(kind, wide, record);
}

}  // namespace

void HarvestMarkedTexts(std::string_view html, const IdmHarvestSink& sink) {
  HarvestPairs(html, kIdmDrvOpen, kIdmDrvClose, true, sink);
  HarvestPairs(html, kIdmKeyOpen, kIdmKeyClose, false, sink);
}

void SplitKeywords(std::string& text, uint32_t record, IndexWordCollector& words, bool derived) {
  if (text.starts_with('-')) return;
  if (derived && text.find(", ") != kNpos) return;
  // Markup goes first, then the blanks and marks that are not part of a word.
  for (size_t lt = text.find('<'); lt != kNpos; lt = text.find('<')) {
    const size_t gt = text.find('>', lt);
    // An unclosed "<" stays in the text. Without the break the loop would find the same one
    // forever.
    if (gt == kNpos) break;
    text.erase(lt, gt - lt + 1);
  }
  TrimLeadingBlanks(text);
  SqueezeBlanks(text);
  EraseAll(text, "\n");
  EraseAll(text, "\t");
  for (std::string_view mark : {"\xCB\x88", "\xCB\x8C", "\xC2\xB7", "\xE2\x80\xA2"}) {
    EraseAll(text, mark);  // ˈ ˌ · •
  }
  // The tests run one after the other, so "the The ship" loses both articles, while "The the ship"
  // loses just the first.
  if (text.starts_with("the ")) text.erase(0, 4);
  if (text.starts_with("The ")) text.erase(0, 4);
  if (text.empty()) return;
  std::string word;
  DecodeCharacterReferences(text, word);
  std::u16string wide;
  if (derived) {
    Add(words, kIndexForward, word, record, wide);
    return;
  }
  EraseAll(word, "\xE2\x86\x94");  // ↔
  std::vector<std::string> variants;
  if (word.find('(') != kNpos) {
    // Without the bracketed parts...
    std::string without = word;
    // Removes one bracketed part per round. An opening bracket with no closing one after it stays
    // and ends the loop.
    for (size_t open = without.find('('); open != kNpos; open = without.find('(')) {
      const size_t close = without.find(')', open);
      if (close == kNpos) break;
      without.erase(open, close - open + 1);
    }
    TrimLeadingBlanks(without);
    // Closes the gap a removed part leaves: "a (b) c" becomes "a  c" and then "a c". A blank at
    // the end stays, so "look (at)" gives "look ".
    SqueezeBlanks(without);
    variants.push_back(without);
    // ...and with them, brackets dropped.
    for (size_t open = word.find('('); open != kNpos; open = word.find('(')) {
      const size_t close = word.find(')', open);
      if (close == kNpos) break;
      // The closing bracket goes first, because erasing the opening one would shift close by one.
      word.erase(close, 1);
      word.erase(open, 1);
    }
    variants.push_back(word);
  } else {
    variants.push_back(word);
  }
  std::vector<std::string> pieces, parts;
  // The loop above has edited word itself, so the pieces come from the text without its paired
  // brackets: "look (at)" gives "look" and "at".
  SplitString(word, " ", pieces);
  for (const std::string& piece : pieces) {
    if (piece.find('/') == kNpos) {
      variants.push_back(piece);
    } else {
      SplitString(piece, "/", parts);
      variants.insert(variants.end(), parts.begin(), parts.end());
    }
  }
  // A text of one word is both a whole variant and a piece. Without this step its record would be
  // added twice for that word. Sorting must come first, as unique drops just neighbouring repeats.
  std::sort(variants.begin(), variants.end());
  variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
  for (const std::string& v : variants) Add(words, kIndexKeyword, v, record, wide);
}
