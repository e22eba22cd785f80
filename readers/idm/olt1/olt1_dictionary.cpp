/*
 * Extracts index words and a headword from tagged titles, renders entries and names the sound
 * archive. The two title methods work differently: GetIndexWords cuts out the h element and strips
 * placeholders, while TitleToHeadWord walks all tokens and keeps their text.
 */
#include "readers/idm/olt1/olt1_dictionary.h"

#include "common/markup.h"
#include "readers/idm/idm_headwords.h"
#include "readers/idm/olt1/olt1_renderer.h"

namespace {

constexpr std::string_view kInFavourOf = "in favour (of";

void EraseFirst(std::string& word, std::string_view text) {
  if (const size_t p = word.find(text); p != std::string::npos) word.erase(p, text.size());
}

}  // namespace

void CVRIDM_OLT1::GetIndexWords(std::string_view title, std::vector<std::string>& words) {
  words.clear();
  const size_t open = title.find("<h>");
  if (open == std::string_view::npos) throw kOlt1NoHeadword;
  const size_t close = title.find("</h>", open + 3);
  if (close == std::string_view::npos) throw kOlt1NoHeadword;
  std::string word(title.substr(open + 3, close - open - 3));
  // "sb/sth" goes whole before the single words are looked for.
  for (size_t p = word.find("sb/sth"); p != std::string::npos; p = word.find("sb/sth")) {
    word.erase(p, 6);
  }
  // Removing these before the pair would leave a stray "/" from "sb/sth" and send the word down
  // the slash branch below.
  EraseFirst(word, "sth");
  EraseFirst(word, "sb");
  // The search resumes at the same place, so a longer run of blanks shrinks to one: "give sth to
  // sb" is "give  to " here and ends as "give to".
  for (size_t p = word.find("  "); p != std::string::npos; p = word.find("  ", p)) word.erase(p, 1);
  if (!word.empty() && word.back() == ' ') word.pop_back();
  // A title of placeholders alone is no error: words stays empty and nothing is thrown.
  if (word.empty()) return;
  if (word.starts_with(kInFavourOf)) {
    words = {"in favour", "in favour of"};
  } else if (word.find('/') != std::string::npos) {
    ExpandSlashAlternatives(word, words);
  } else {
    words.push_back(std::move(word));
  }
}

void CVRIDM_OLT1::TitleToHeadWord(std::string_view title, std::string& headWord) {
  headWord.clear();
  std::vector<std::string> tokens;
  TokenizeMarkup(title, tokens, false);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    if (t.starts_with("<z_p")) {
      // The next token, tag or text, opens the parenthesis after a blank.
      if (i + 1 < tokens.size()) {
        // The change is made in the token list, so the next pass appends the text with its
        // parenthesis: "abc<z_p>def</z_p>" gives "abc (def)".
        std::string& next = tokens[i + 1];
        if (next.starts_with(' ')) next.insert(1, "(");
        else next.insert(0, " (");
      }
    } else if (t.starts_with("</z_p")) {
      headWord += ')';
    } else if (t.starts_with("<hm")) {
      headWord += ' ';
    } else if (!t.starts_with('<')) {
      headWord += t;
    }
  }
}

void CVRIDM_OLT1::XMLToHTML(std::string_view entryXml, std::string& html) {
  RenderOlt1Entry(entryXml, html, RenderMode(), code, sourceFolder);
  CVRIDM::XMLToHTML(entryXml, html);
}

std::span<const IdmMediaArchive> CVRIDM_OLT1::MediaArchives() const {
  // Static, because the returned span only points at the array and must outlive the call.
  static constexpr IdmMediaArchive kArchives[] = {
      {"_S", IdmFolderBase::kData, "/sound.skn/files.skn"},
  };
  return kArchives;
}
