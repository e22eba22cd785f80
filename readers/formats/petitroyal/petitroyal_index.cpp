// The index run of the Petit Royal dictionary: the words of `indices` and
// `conju_indices` and the translation spans of the items forward and
// backward, the phrases ("sku" spans) into "sem" with their French words as
// keywords under pseudo ids, and the browse order into divmap.dat.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "readers/base/index_words.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "platform/sqlite_statement.h"
#include "readers/formats/petitroyal/petitroyal.h"

namespace {

// Tokens are views into the markup they were cut from.
using Tokens = std::vector<std::string_view>;

// One pair of marks: each bracketed part goes, up to the text's end when
// the first closing mark is missing or stands before the opening one.
void RemoveBracketed(std::string& text, std::string_view open, std::string_view close) {
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open)) {
    const size_t end = text.find(close);
    if (end != std::string::npos && end > at) {
      text.erase(at, end + close.size() - at);
    } else {
      text.resize(at);
    }
  }
}

void AddWord(IndexWordCollector& words, std::string_view utf8, uint32_t item, std::u16string& wide) {
  if (utf8.empty()) return;
  Utf8ToWide(utf8, wide);
  words.AddWord(wide, item);
}

}  // namespace

namespace petitroyal {

uint32_t ParseItemId(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value >= kPetitRoyalPseudoBase) return 0;  // would pass for a pseudo id
  }
  return negative ? 0 : static_cast<uint32_t>(value);
}

std::string_view StoredPhraseText(std::string_view text) { return Utf8Prefix(text, 255); }

void CollectSpanTexts(std::string_view markup, std::string_view className, std::vector<std::string>& out) {
  Tokens tokens;
  TokenizeMarkupViews(markup, tokens);
  SpanTokens(tokens).Collect(className, out);
}

SpanTokens::SpanTokens(const std::vector<std::string_view>& tokens) : tokens_(tokens), marks_(tokens.size()) {
  std::string name;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Mark& m = marks_[i];
    if (!GetTagName(tokens[i], name, false)) continue;
    m.tag = true;
    // An empty name ("<>") opens, as every name not marked as closing.
    m.depthStep = !name.empty() && name.back() == '/' ? 0 : name[0] == '/' ? -1 : 1;
    m.classedSpan = name == "span" && GetAttributeValue(tokens[i], "class", m.spanClass, '\'');
  }
}

void SpanTokens::Collect(std::string_view className, std::vector<std::string>& out) const {
  out.clear();
  size_t i = 0;
  while (i < tokens_.size()) {
    const Mark& start = marks_[i++];
    if (!start.classedSpan || start.spanClass != className) continue;
    std::string text;
    int depth = 1;
    for (; i < tokens_.size(); ++i) {
      if (marks_[i].tag) {
        depth += marks_[i].depthStep;
        if (depth == 0) break;
      }
      text += tokens_[i];
    }
    if (!text.empty()) out.push_back(std::move(text));
  }
}

void CleanSpanTexts(std::vector<std::string>& texts) {
  // The texts kept move to the front of the list, in their order.
  size_t kept = 0;
  std::string name;
  // One token list for every text of every call (an index run cleans the
  // spans of each item).
  thread_local Tokens tokens;
  for (const std::string& source : texts) {
    tokens.clear();
    TokenizeMarkupViews(source, tokens);
    std::string text;
    bool keep = true;
    for (std::string_view t : tokens) {
      if (GetTagName(t, name, false)) {
        keep = name != "span";
      } else if (keep) {
        text += t;
      }
    }
    if (text.empty() || text[0] == '=') continue;
    RemoveBracketed(text, "（", "）");
    RemoveBracketed(text, "［", "］");
    RemoveBracketed(text, "(", ")");
    RemoveBracketed(text, "〔", "〕");
    RemoveBracketed(text, "〈", "〉");
    EraseAll(text, "「");
    EraseAll(text, "」の意");
    EraseAll(text, "」");
    for (size_t at = text.find(") "); at != std::string::npos; at = text.find(") ")) text.erase(0, at + 2);
    if (text.starts_with("ＡＢ")) text.erase(0, std::string_view("ＡＢ").size());
    if (text.starts_with("ＢＡ")) text.erase(0, std::string_view("ＢＡ").size());
    if (text.find("Ａ") != std::string::npos) continue;
    const size_t comma = text.find("，");
    if (comma != std::string::npos) text.resize(comma);
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    // The source is no longer looked at: its place may take the text.
    if (!text.empty()) texts[kept++] = std::move(text);
  }
  texts.resize(kept);
}

void AddPhraseKeywords(std::string_view phrase, uint32_t pseudoId, IndexWordCollector& collector) {
  thread_local Tokens tokens;  // one list for every phrase of the run
  tokens.clear();
  TokenizeMarkupViews(phrase, tokens);
  std::string plain, name;
  bool skip = false;
  for (std::string_view t : tokens) {
    if (GetTagName(t, name, false)) {
      skip = !(name.empty() || name.back() == '/' || name[0] == '/');
    } else if (!skip) {
      plain += t;
      plain += ' ';
    }
  }
  std::u16string wide = Utf8ToWide(plain);
  for (char16_t& c : wide) {
    if (c >= 0x02B0 || (c >= 0x21 && c <= 0x2F && c != 0x27) || (c >= 0x3A && c <= 0x3F) ||
        (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) {
      c = u' ';
    }
  }
  std::vector<std::u16string> words;
  SplitWideAtSpaces(wide, words);
  std::erase_if(words, [](const std::u16string& w) { return w.empty(); });
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  for (const std::u16string& w : words) collector.AddKeyword(w, pseudoId);
}

}  // namespace petitroyal

bool CVRPetitRoyal::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  if (!HasDatabase()) return false;
  auto* db = db_->handle();
  // The backward words are the forward ones reversed.
  IndexWordCollector words(sink, id);
  std::u16string wide;
  BrowseOrderBuilder browse;

  {
    platform::SqliteStatement q(db, "SELECT * FROM \"indices\";");
    if (!q.ok()) return false;  // no words, the old files kept
    while (q.NextRow()) {
      const uint32_t item = petitroyal::ParseItemId(q.TextView(2));
      if (item == 0) continue;
      browse.Add(item);
      AddWord(words, q.TextView(3), item, wide);
      AddWord(words, q.TextView(4), item, wide);
      StepMainProgress(500);
    }
    if (q.Failed()) return false;
  }
  {
    platform::SqliteStatement q(db, "SELECT * FROM \"conju_indices\";");
    while (q.NextRow()) {
      const uint32_t item = petitroyal::ParseItemId(q.TextView(2));
      if (item == 0) continue;
      AddWord(words, q.TextView(3), item, wide);
      AddWord(words, q.TextView(4), item, wide);
      StepMainProgress(500);
    }
  }
  platform::AtomicFile sem(semPath_);
  if (!sem.Open()) return false;
  {
    platform::SqliteStatement q(db, "SELECT * FROM \"items\";");
    std::vector<std::string> texts;
    Tokens tokens;
    while (q.NextRow()) {
      const uint32_t item = petitroyal::ParseItemId(q.TextView(0));
      StepMainProgress(30);
      if (item == 0) continue;
      // The body's tokens and tags are read once for its three kinds of span.
      tokens.clear();
      TokenizeMarkupViews(q.TextView(2), tokens);
      const petitroyal::SpanTokens spans(tokens);
      for (const char* cls : {"hak", "ykg"}) {
        spans.Collect(cls, texts);
        petitroyal::CleanSpanTexts(texts);
        for (const std::string& t : texts) AddWord(words, t, item, wide);
      }
      spans.Collect("sku", texts);
      for (const std::string& whole : texts) {
        std::string_view text = whole;
        const size_t icon = text.find(" />");
        if (icon != std::string_view::npos) text.remove_prefix(icon + 3);
        text = petitroyal::StoredPhraseText(text);
        const uint64_t offset = sem.written();
        if (offset >= kPetitRoyalPseudoBase) break;  // no pseudo id left for it
        petitroyal::AddPhraseKeywords(text, kPetitRoyalPseudoBase + static_cast<uint32_t>(offset), words);
        sem.WriteU32LE(item);
        sem.WriteU8(static_cast<uint8_t>(text.size()));
        sem.Write(text);
      }
    }
  }

  // Both files are in place before any word naming them is merged; a
  // failure keeps the old ones and merges nothing.
  if (!sem.ok() || !browse.Write(*this)) return false;
  if (!sem.Commit()) return false;

  bool ok = words.HandOver(kIndexKeyword);
  ok = words.HandOver(kIndexForward) && ok;
  return words.HandOver(kIndexBackward) && ok;
}
