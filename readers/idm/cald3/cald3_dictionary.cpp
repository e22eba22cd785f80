/*
 * Turns a record's title into index words and a headword, and its entry into a page. Both title
 * paths start in ExtractTitleText; only the index path asks for slash markers, which
 * ExpandSlashMarker then resolves into separate words. For a page, XMLToHTML passes the object
 * itself to the renderer, which calls back into HasPicture and Include while it walks the entry.
 * The include files are loaded at the first Include call and held in valueFileCache.
 */
#include "readers/idm/cald3/cald3_dictionary.h"

#include <algorithm>

#include "common/html_escape.h"
#include "common/markup.h"
#include "common/string_utils.h"

namespace {

constexpr size_t kNpos = std::string_view::npos;

// A word of the text that holds slash markers, and its pieces.
struct MarkedWord {
  size_t start = 0;
  size_t end = 0;
  // Views into the text being expanded, so that text must outlive them; at least one piece is
  // stored for each word.
  std::vector<std::string_view> pieces;
};

}  // namespace

void ExtractTitleText(std::string_view title, std::string& out, bool markSlash) {
  std::vector<std::string> tokens;
  TokenizeMarkup(UpToNul(title), tokens, false);
  std::string text, name;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (GetTagName(t, name, false)) {
      // The skipped token may itself be a tag: "a<sm><b>x</b>" gives "ax". After a final "sm" the
      // extra step just ends the loop.
      if (name == "sm") ++i;  // a sense mark's number is no part of the word
      continue;
    }
    if (markSlash && t.back() == '/') {
      text.append(t, 0, t.size() - 1);
      text.append(kCald3SlashMarker);
    } else {
      text.append(t);
    }
  }
  UnescapeHtml(text, out);
}

void ExpandSlashMarker(std::string_view text, std::vector<std::string>& words) {
  std::vector<MarkedWord> marked;
  for (size_t at = text.find(kCald3SlashMarker); at != kNpos;) {
    MarkedWord w;
    const size_t blank = text.rfind(' ', at);
    w.start = blank == kNpos ? 0 : blank + 1;
    // With no later blank, find gives npos and the minimum makes it the text's size. In "get
    // on[IDM_SLASH]along with" the word spans 4 to 22 and its pieces are "on" and "along".
    w.end = std::min(text.find(' ', at), text.size());
    std::string_view rest = text.substr(w.start, w.end - w.start);
    for (;;) {
      const size_t cut = rest.find(kCald3SlashMarker);
      if (cut == kNpos) {
        w.pieces.push_back(rest);
        break;
      }
      w.pieces.push_back(rest.substr(0, cut));
      rest.remove_prefix(cut + kCald3SlashMarker.size());
      if (rest.empty()) break;  // a marker that ends the word adds no piece
    }
    marked.push_back(std::move(w));
    // The search resumes behind the whole word, so a word with several markers is recorded once.
    at = text.find(kCald3SlashMarker, marked.back().end);
  }
  if (marked.empty()) {
    words.emplace_back(text);
    return;
  }
  // Every choice of pieces, the last word's varying fastest.
  std::vector<size_t> choice(marked.size(), 0);
  for (size_t made = 0; made < kCald3MostSlashWords; ++made) {
    std::string word;
    size_t copied = 0;
    for (size_t k = 0; k < marked.size(); ++k) {
      word.append(text.substr(copied, marked[k].start - copied));
      word.append(marked[k].pieces[choice[k]]);
      copied = marked[k].end;
    }
    word.append(text.substr(copied));
    words.push_back(std::move(word));
    // Counts up like an odometer: a choice that reaches its word's piece count returns to 0 and
    // carries to the word before. Two words of two pieces run 00, 01, 10, 11; the next carry
    // leaves k at 0, which ends the loop.
    size_t k = marked.size();
    while (k > 0 && ++choice[k - 1] == marked[k - 1].pieces.size()) choice[--k] = 0;
    if (k == 0) break;
  }
}

CVRIDM_CALD3::CVRIDM_CALD3(uint32_t type, const std::string& displayName,
                           const std::string& source, const std::string& code, uint32_t id,
                           const std::string& dataDir)
    : CVRIDM(type, displayName, source, code, id, dataDir),
      includeArchive_(dataFolder + kCald3IncludeArchive),
      pictureArchive_(dataFolder + kCald3PictureArchive),
      pictureNames_(IdmArchivePath(pictureArchive_, "NAME.tda")) {}

void CVRIDM_CALD3::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  std::string text;
  ExtractTitleText(title, text, true);
  // Parentheses go before the article test, so "(the) x" is indexed as "x".
  std::erase(text, '(');
  std::erase(text, ')');
  std::string_view rest = text;
  // The order of the two tests matters: "the The abc" becomes "abc", but "The the abc" keeps "the
  // abc".
  if (rest.starts_with("the ")) rest.remove_prefix(4);
  if (rest.starts_with("The ")) rest.remove_prefix(4);
  ExpandSlashMarker(rest, words);
}

void CVRIDM_CALD3::TitleToHeadWord(std::string_view title, std::string& headWord) {
  ExtractTitleText(title, headWord, false);
}

void CVRIDM_CALD3::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderCald3Entry(entryXml, html, RenderMode(), code, *this);
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_CALD3::MediaArchives() const {
  // Static, because the returned span refers to the array after the call.
  static constexpr IdmMediaArchive kArchives[] = {
      {"_S", IdmFolderBase::kData, kCald3SoundArchive},
      {"_I", IdmFolderBase::kData, kCald3PictureArchive},
  };
  return kArchives;
}

void CVRIDM_CALD3::ExpandInclude(std::string_view snippet, IdmRenderOutput& html) {
  ExpandCald3Include(snippet, html, RenderMode(), code);
}

bool CVRIDM_CALD3::HasPicture(std::string_view name) {
  IDM_DAT_FILE_INFO layout;
  layout.name = "CONTENT";
  // A false result makes the renderer leave the thumbnail out.
  if (GetFieldLayout(pictureArchive_, layout) != IdmLayoutStatus::kFound) return false;
  return archives_.FindName(pictureNames_, name, nullptr).has_value();
}

// The include archive's names and contents, kept whole once an entry
// needs a snippet: every later snippet comes from memory.
void CVRIDM_CALD3::LoadIncludeArchive() {
  // Set before the reads, so a failed load is not tried again at the next include.
  includeLoaded_ = true;
  for (const char* file : {"NAME.tda", "CONTENT.tda"}) {
    const std::string path = IdmArchivePath(includeArchive_, file);
    IDM_CACHE_DATA data;
    if (LoadTdaFile(path, data.bytes)) valueFileCache.emplace(path, std::move(data));
  }
}

void CVRIDM_CALD3::Include(std::string_view name, IdmRenderOutput& html) {
  if (!includeLoaded_) LoadIncludeArchive();
  const std::optional<std::string> snippet = ReadNamedResource(includeArchive_, name);
  // A name that yields no snippet leaves the page as it is.
  if (snippet) ExpandInclude(*snippet, html);
}
