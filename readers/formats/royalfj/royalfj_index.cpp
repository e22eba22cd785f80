// The index run of the Royal French-Japanese dictionary: the item pages
// numbered into divmap.dat, their translations as forward, backward and
// keyword words, the product's headword and conjugation indexes as forward
// and backward words, and its phrase index as "sem" with the phrases'
// French words as keywords.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/japanese.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/index_words.h"
#include "readers/formats/royalfj/royalfj.h"

namespace {

using Tokens = std::vector<std::string>;

// --- Shift-JIS characters -------------------------------------------------------

// The length of the character at i: 2 for a lead byte followed by a trail
// byte, else 1.
size_t CharLength(std::string_view text, size_t i) {
  return IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
                 IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))
             ? 2
             : 1;
}

// The first place at or after `from` (a character boundary) where `what`
// starts at a character boundary; npos for none. The second byte of a
// double-byte character is never taken for "[" or the like. (The first
// byte is looked at before the rest: a comparison at every character was
// most of what cleaning a translation cost.) Inlined at every use, as it
// was before that look made it larger.
[[gnu::always_inline]] inline size_t FindChars(std::string_view text, std::string_view what, size_t from = 0) {
  for (size_t i = from; i < text.size(); i += CharLength(text, i)) {
    if (text[i] == what[0] && text.substr(i, what.size()) == what) return i;
  }
  return std::string_view::npos;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// --- Pages and folders ----------------------------------------------------------

// The letter folders A to Z of one folder of the contents: the folder is
// listed once, so that the letters a set lacks cost nothing each.
class LetterFolders {
 public:
  explicit LetterFolders(const std::string& folder) : entries_(folder) {}
  // The folder of the letter as it exists; "" when there is none.
  std::string Of(char letter) const { return entries_.Resolve(std::string_view(&letter, 1)).value_or(""); }

 private:
  platform::FolderEntries entries_;
};

// The names of a folder's entries that are pages of letter L, in byte order:
// `size` bytes long, the letter at `letterAt` (after `first` when there is
// one), ending in ".htm". None for no folder ("").
std::vector<std::string> PageNames(const std::string& folder, char letter, size_t size, std::string_view first) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  ListFolderNames(folder.c_str(), names);
  std::sort(names.begin(), names.end());
  std::erase_if(names, [&](const std::string& name) {
    return name.size() != size || name.compare(0, first.size(), first) != 0 || name[first.size()] != letter ||
           name.rfind(".htm") != size - 4;
  });
  return names;
}

// The tokens of a page, control bytes dropped; none when it cannot be read.
Tokens ReadTokens(const std::string& path) {
  Tokens tokens;
  std::string bytes;
  if (platform::ReadFile(path, bytes)) TokenizeMarkup(bytes, tokens, true);
  return tokens;
}

// --- The item-page pass ---------------------------------------------------------

constexpr std::string_view kYakugo = "<span class=\"yakugo\">";
constexpr std::string_view kJump = "<span class=\"jump\"";
constexpr std::string_view kRubi = "<span class=\"rubi\">";
constexpr std::string_view kSpanClose = "</span>";
constexpr std::string_view kGaijiOpen = "<span class=\"gaiji\">";

// The translation texts of a page's yakugo spans, appended to texts.
void TranslationTexts(const Tokens& tokens, std::vector<std::string>& texts) {
  const size_t n = tokens.size();
  size_t i = 0;
  while (i < n) {
    if (tokens[i] != kYakugo) {
      ++i;
      continue;
    }
    ++i;
    std::string text;
    int depth = 0;
    while (i < n) {
      const std::string& t = tokens[i];
      if (StartsWith(t, kJump)) {
        // A jump's text is part of the translation, its tags too.
        for (++i; i < n && tokens[i] != kSpanClose; ++i) text += tokens[i];
        if (i < n) ++i;
      } else if (t == kRubi) {
        i = std::min(i + 3, n);  // the reading and its close go with it
      } else if (StartsWith(t, "<span ")) {
        ++depth;
        text += t;
        ++i;
      } else if (t == kSpanClose) {
        ++i;
        if (depth == 0) break;
        --depth;
        text += t;
      } else if (StartsWith(t, "<a ")) {
        i = std::min(i + 3, n);  // a link's text is no translation
      } else if (t == "<i>" || t == "</i>" || t == "<b>" || t == "</b>") {
        ++i;
      } else {
        text += t;
        ++i;
      }
    }
    texts.push_back(std::move(text));
  }
}

// Removes every opener ... closer note, the first opener first, without
// tracking nesting.
void RemoveNotes(std::string& text, std::string_view opener, std::string_view closer) {
  size_t from = 0;
  for (;;) {
    const size_t open = FindChars(text, opener, from);
    if (open == std::string::npos) return;
    const size_t close = FindChars(text, closer, open + opener.size());
    if (close == std::string::npos) return;
    text.erase(open, close + closer.size() - open);
    // Nothing before `open` holds an opener, and the erased range was whole
    // characters: looking on from there is looking from the start.
    from = open;
  }
}

// Every run of spaces to one space.
void SqueezeSpaces(std::string& text) {
  std::string squeezed;
  squeezed.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && !squeezed.empty() && squeezed.back() == ' ') continue;
    squeezed += c;
  }
  text.swap(squeezed);
}

// Double spaces to one, then one leading and one trailing space removed.
void TrimPart(std::string& part) {
  SqueezeSpaces(part);
  if (!part.empty() && part.front() == ' ') part.erase(0, 1);
  if (!part.empty() && part.back() == ' ') part.pop_back();
}

constexpr std::string_view kEllipsis = "\x81\x63";      // …
constexpr std::string_view kCloseQuote = "\x81\x76";    // 」
constexpr std::string_view kMiddleDot = "\x81\x45";     // ・

// One cleaned word part into the page's words: a part that held "」" is cut
// there and split at its "・".
void AddPagePart(std::string part, std::vector<std::string>& words) {
  TrimPart(part);
  if (StartsWith(part, kEllipsis)) part.erase(0, kEllipsis.size());
  const size_t quote = FindChars(part, kCloseQuote);
  if (quote == std::string::npos) {
    words.push_back(std::move(part));
    return;
  }
  part.resize(quote);
  size_t start = 0;
  for (size_t dot; (dot = FindChars(part, kMiddleDot, start)) != std::string::npos; start = dot + kMiddleDot.size()) {
    words.push_back(part.substr(start, dot - start));
  }
  if (start < part.size()) words.push_back(part.substr(start));
}

// The item page's words added: Japanese ones as forward words (whose
// reversed forms are the backward words), the others as keywords.
void AddPageWords(const Tokens& tokens, uint32_t item, IndexWordCollector& collected) {
  std::vector<std::string> texts, parts, words;
  TranslationTexts(tokens, texts);
  for (std::string& text : texts) {
    parts.clear();
    royalfj::TranslationParts(std::move(text), parts);
    for (std::string& part : parts) AddPagePart(std::move(part), words);
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::u16string wide;
  for (const std::string& word : words) {
    bool japaneseOnly = true;
    royalfj::PageWordToWide(word, wide, japaneseOnly);
    if (wide.empty()) continue;
    if (japaneseOnly) {
      collected.AddWord(wide, item);
    } else {
      collected.AddKeyword(wide, item);
    }
  }
}

// --- The headword and conjugation index passes ------------------------------

constexpr std::string_view kCellPrefix = "<td onClick=\"open_detail('";
constexpr std::string_view kAnchorPrefix = "<a name=\"uniq";  // 13 bytes: the number follows
constexpr std::string_view kCellEnd = "</td>";
constexpr std::string_view kAnchorEnd = "</a>";
constexpr std::string_view kSuperscript = "<sup>";

struct IndexRunState {
  IndexWordCollector& words;
  std::map<std::string, uint32_t, std::less<>> itemNumbers = {};  // page name -> item number
};

enum class IndexPass { kHeadword, kConjugation };

void AddIndexRow(IndexRunState& run, IndexPass pass, const std::string& pageName, const std::string& word) {
  std::string text;
  DecodeCharacterReferences(word, text);
  if (pass == IndexPass::kHeadword) {
    // "word (note)" is listed under the word.
    const size_t note = text.find(" (");
    if (note != std::string::npos && text.back() == ')') text.resize(note);  // found: not empty
  }
  const auto page = run.itemNumbers.find(pageName);
  if (page == run.itemNumbers.end()) return;
  run.words.AddWord(Utf8ToWide(text), page->second);
}

void ScanIndexPage(const Tokens& tokens, IndexPass pass, IndexRunState& run, std::string& pageName,
                   std::string& word) {
  const size_t n = tokens.size();
  for (size_t i = 0; i < n;) {
    const std::string& t = tokens[i];
    if (StartsWith(t, kCellPrefix)) {
      pageName = t.substr(kCellPrefix.size(), kRoyalFJPageNameSize);
      ++i;
    } else if (StartsWith(t, kAnchorPrefix)) {
      if (pass == IndexPass::kConjugation) {
        // The anchor's first token is the form; the one after it is not looked at.
        if (i + 1 >= n) return;
        word = tokens[i + 1];
        i += 3;
        continue;
      }
      word.clear();
      size_t j = i + 1;
      while (j < n && tokens[j] != kAnchorEnd) {
        if (tokens[j] == kSuperscript) {
          j += 3;  // no homograph number in the word
        } else {
          word += tokens[j++];
        }
      }
      if (j >= n) return;
      i = j + 1;
    } else if (t == kCellEnd) {
      if (!pageName.empty() && !word.empty()) AddIndexRow(run, pass, pageName, word);
      pageName.clear();
      word.clear();
      StepMainProgress(1000);
      ++i;
    } else {
      ++i;
    }
  }
}

void IndexPagesPass(const std::string& contents, IndexPass pass, IndexRunState& run) {
  const char* kind = pass == IndexPass::kHeadword ? "index/Midasi" : "index/Conju";
  const LetterFolders letters(platform::JoinPath(contents, kind));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string folder = letters.Of(letter);
    // The headword pass carries a row's state from one page of a letter to
    // the next; the conjugation pass starts every page afresh.
    std::string pageName, word;
    for (const std::string& name : PageNames(folder, letter, 9, "i")) {
      if (pass == IndexPass::kConjugation) pageName.clear(), word.clear();
      ScanIndexPage(ReadTokens(folder + '/' + name), pass, run, pageName, word);
    }
  }
}

// --- The phrase pass ------------------------------------------------------------

constexpr std::string_view kPhraseRow = "<td onClick=\"moveSeikuLine('";

void PhraseRows(const std::string& contents, std::vector<ROYALFJ_SEIKU>& records) {
  const LetterFolders letters(platform::JoinPath(contents, "index/Seiku"));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string folder = letters.Of(letter);
    for (const std::string& name : PageNames(folder, letter, 9, "i")) {
      const Tokens tokens = ReadTokens(folder + '/' + name);
      const size_t n = tokens.size();
      for (size_t i = 0; i < n; ++i) {
        if (!StartsWith(tokens[i], kPhraseRow)) continue;
        ROYALFJ_SEIKU record;
        record.pageName = tokens[i].substr(kPhraseRow.size(), kRoyalFJPageNameSize);
        for (++i; i < n && tokens[i] != kCellEnd; ++i) {
          if (tokens[i][0] != '<') record.phraseText += tokens[i];
        }
        record.keyText = royalfj::PhraseKeyText(royalfj::NormalisePhraseText(record.phraseText));
        records.push_back(std::move(record));
        StepMainProgress(1000);
      }
    }
  }
}

// Sorted by page name and key text, the first of equal records kept;
// written to sem and their French words added as keywords under their
// pseudo ids. False when sem cannot be written.
bool WritePhraseFile(const std::string& path, std::vector<ROYALFJ_SEIKU>& records, IndexWordCollector& keywords) {
  std::stable_sort(records.begin(), records.end(), [](const ROYALFJ_SEIKU& a, const ROYALFJ_SEIKU& b) {
    return a.pageName != b.pageName ? a.pageName < b.pageName : a.keyText < b.keyText;
  });
  records.erase(std::unique(records.begin(), records.end(),
                            [](const ROYALFJ_SEIKU& a, const ROYALFJ_SEIKU& b) {
                              return a.pageName == b.pageName && a.keyText == b.keyText;
                            }),
                records.end());
  platform::AtomicFile sem(path);
  if (!sem.Open()) return false;
  std::vector<std::string> words;
  for (const ROYALFJ_SEIKU& record : records) {
    // A pseudo id holds offsets up to 0x7FFFFFFF; a record starting beyond
    // could not be named without wrapping into the item numbers.
    if (sem.written() > 0x7FFFFFFFu) break;
    const uint32_t pseudoId = kRoyalFJPhraseBase + static_cast<uint32_t>(sem.written());
    std::string name = record.pageName;
    name.resize(kRoyalFJPageNameSize, '\0');
    const std::string_view text = royalfj::StoredPhraseText(record.phraseText);
    sem.Write(name);
    sem.WriteU8(static_cast<uint8_t>(text.size()));
    sem.Write(text);
    SplitString(record.keyText, " ", words);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    for (const std::string& word : words) keywords.AddKeyword(Utf8ToWide(word), pseudoId);
    StepMainProgress(1000);
  }
  return sem.Commit();
}

}  // namespace

// --- The text rules, for the tests too ------------------------------------------

namespace royalfj {

void TranslationParts(std::string text, std::vector<std::string>& parts) {
  if (StartsWith(text, "=")) text.erase(0, 1);
  if (FindChars(text, "[") != std::string::npos && FindChars(text, "]\x82\xcc") != std::string::npos) {
    text.resize(FindChars(text, "["));  // "[...]の": an explanation, not a translation
  }
  RemoveNotes(text, "\x81\x69", "\x81\x6a");  // （ ）
  RemoveNotes(text, "\x81\x6d", "\x81\x6e");  // ［ ］
  RemoveNotes(text, "\x81\x6f", "\x81\x70");  // ｛ ｝
  RemoveNotes(text, "(", ")");
  std::string part;
  auto close = [&] {
    if (!part.empty()) parts.push_back(std::move(part));
    part.clear();
  };
  const std::string_view s = text;
  for (size_t i = 0; i < s.size();) {
    const size_t len = CharLength(s, i);
    const std::string_view c = s.substr(i, len);
    if (c == "\x81\x75" || c == "\x81\x43" || c == "\x81\x47") {  // 「 ， ；
      close();
      i += len;
    } else if (c == "," && s.substr(i, 2) == ", ") {
      close();
      i += 2;
    } else if (c == "[") {
      const size_t end = FindChars(s, "]", i + 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else {
      part += c;
      i += len;
    }
  }
  close();
}

void PageWordToWide(std::string_view word, std::u16string& out, bool& japaneseOnly) {
  out.clear();
  std::string run;
  std::u16string piece;
  auto flush = [&] {
    if (run.empty()) return;
    CodePageToWide(run, piece, Cp932);
    out += piece;
    run.clear();
  };
  const std::string text(word);  // zero-terminated for the reference decoder
  std::string decoded;
  for (size_t i = 0; i < text.size();) {
    const size_t len = CharLength(text, i);
    if (len == 2) {
      run.append(text, i, 2);
      i += 2;
    } else if (text[i] == kGaijiOpen[0] && text.compare(i, kGaijiOpen.size(), kGaijiOpen) == 0) {
      flush();
      const size_t code = i + kGaijiOpen.size();
      if (CVRRoyalFJ::ConvertGaiji(std::string_view(text).substr(code), decoded)) out += Utf8ToWide(decoded);
      // Past the code and its "</span>", never past the word's end.
      i = std::min(code + 9, text.size());
    } else if (text[i] == '<') {
      const size_t close = text.find('>', i);
      i = close == std::string::npos ? text.size() : close + 1;
    } else if (text[i] == '&') {
      flush();
      const size_t taken = DecodeCharacterReference(text.c_str() + i, decoded);
      out += Utf8ToWide(decoded);
      i += taken > 0 ? taken : 1;
      japaneseOnly = false;
    } else {
      run += text[i++];
      japaneseOnly = false;
    }
  }
  flush();
}

std::string NormalisePhraseText(std::string_view text) {
  // Each row replaces its text by a space; the double space comes last, so
  // no two spaces are left in a row. One walk per row gives what searching
  // again from the start after every replacement gives: a replacement is a
  // whole character, so no boundary before or after it moves.
  static constexpr std::string_view kSeparators[] = {
      "\x81\x50", "\x81\x77", "\x81\x78", "\x81\x45", "\x81\x5b", "\x81\x73", "\x81\x74",  // ￣『』・ー《》
      ".", ",", "(", ")", "?", "!", "+", "/", "[", "]", "\xa2", "--", "  ",
  };
  std::string current(text), next;
  for (std::string_view find : kSeparators) {
    next.clear();
    const std::string_view s = current;
    for (size_t i = 0; i < s.size();) {
      if (s[i] == find[0] && s.substr(i, find.size()) == find) {
        // Two spaces become one, which may pair with the next space.
        if (find == "  ") {
          next += ' ';
          i += 2;
          while (i < s.size() && s[i] == ' ') ++i;
          continue;
        }
        next += ' ';
        i += find.size();
      } else {
        const size_t len = CharLength(s, i);
        next.append(s.substr(i, len));
        i += len;
      }
    }
    current.swap(next);
  }
  return current;
}

std::string PhraseKeyText(std::string_view normalised) {
  const std::string text(UpToNul(normalised));
  std::string key, run, scratch;
  auto flush = [&] {
    if (run.empty()) return;
    CodePageToUtf8(run, scratch, Cp932);
    key += scratch;
    run.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (CharLength(text, i) == 2) {
      i += 2;  // the Japanese part never enters the key
    } else if (text[i] != '&') {
      run += text[i++];
    } else {
      flush();
      const size_t taken = DecodeCharacterReference(text.c_str() + i, scratch);
      key += scratch;
      i += taken > 0 ? taken : 1;
    }
  }
  flush();
  SqueezeSpaces(key);
  if (!key.empty() && key.front() == ' ') key.erase(0, 1);  // a trailing one stays
  return key;
}

std::string_view StoredPhraseText(std::string_view text) {
  constexpr size_t kMost = 255;
  if (text.size() <= kMost) return text;
  size_t end = 0;
  while (end < kMost) {
    const size_t len = CharLength(text, end);
    if (end + len > kMost) break;
    end += len;
  }
  return text.substr(0, end);
}

}  // namespace royalfj

// --- The run --------------------------------------------------------------------

bool CVRRoyalFJ::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  // The backward words are the forward ones reversed.
  IndexWordCollector words(sink, id);
  IndexRunState run{.words = words};
  std::map<uint32_t, std::string> numbered;
  platform::AtomicFile divmap(platform::JoinPath(dataDir, "divmap.dat"));
  if (!divmap.Open()) return false;

  // Item pages: letters A to Z, names in byte order, numbered from 0.
  uint32_t item = 0;
  const LetterFolders letters(platform::JoinPath(contentsFolder, "itemPages"));
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string folder = letters.Of(letter);
    for (const std::string& name : PageNames(folder, letter, 11, "")) {
      if (name[1] != '-') continue;
      AddPageWords(ReadTokens(folder + '/' + name), item, words);
      const std::string pageName = name.substr(0, kRoyalFJPageNameSize);
      divmap.WriteU32LE(item);
      divmap.Write(pageName);
      numbered.emplace(item, pageName);
      run.itemNumbers.emplace(pageName, item);
      ++item;
      StepMainProgress(50);
    }
  }
  IndexPagesPass(contentsFolder, IndexPass::kHeadword, run);
  IndexPagesPass(contentsFolder, IndexPass::kConjugation, run);

  // The numbering is in place before any word naming it is merged.
  if (!divmap.Commit()) return false;
  pageNames = std::move(numbered);
  IndexPageNames();
  bool ok = words.HandOver(kIndexForward);
  ok = words.HandOver(kIndexBackward) && ok;

  // The phrases' pseudo ids name records of sem: without it no keyword is
  // merged, the item pages' either, so that the run is done again whole.
  std::vector<ROYALFJ_SEIKU> records;
  PhraseRows(contentsFolder, records);
  if (!WritePhraseFile(semPath_, records, words)) return false;
  return words.HandOver(kIndexKeyword) && ok;
}
