// The body renderer of the Royal French-Japanese dictionary: one entry page
// (Shift-JIS HTML) walked token by token into UTF-8 HTML. Class spans become
// fixed inline-style spans closed through a close stack, pronunciations and
// external characters become Unicode text, jumps become entry links or
// picture links, and a verb-table link and the footer follow the body.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/japanese.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/linked_page.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/formats/royalfj/royalfj.h"

namespace {

using Tokens = std::vector<std::string>;
// Every close text is one of the constants below, so the stack holds views.
using CloseStack = std::vector<std::string_view>;

constexpr std::string_view kCloses[] = {
    "", "</span>", "</span></span>", "</span></span></span>", "</span></span></span></span>",
    "</span></span></span></span></span>",
};
constexpr std::string_view kHeadwordIn = "<!-- VR_MIDASI_IN -->";
constexpr std::string_view kHeadwordOut = "<!-- VR_MIDASI_OUT -->";
constexpr std::string_view kHeadwordClose = "<!-- VR_MIDASI_OUT --></span></span>";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void AppendStyleSpan(std::string_view declaration, std::string& html) {
  html += "<span style=\"";
  html += declaration;
  html += "\">";
}

// ---- Class rules: a class tag becomes style spans, outermost first ----------

struct ClassRule {
  std::string_view name;
  std::array<std::string_view, 5> styles;
};

// The left margin of the second span of "yourei_yaku" and "yougo_yaku".
#define VR_ROYALFJ_YAKU_MARGIN "margin-left:10px;"

constexpr ClassRule kClassRules[] = {
    {"midasi", {"font:bold 130%/150% Arial;", "margin-bottom:5px;"}},
    {"midasi_sub", {"font:bold 120%/150% Arial;"}},
    {"branch2", {"margin:0px 5px 0px 10px;", "font:bold 110%/140% Arial;", "color:White;", "background-color:Brown;",
                 "padding:0px 3px 0px 3px;"}},
    {"branch3", {"margin:0px 5px 0px 15px;", "font:bold 110%/130% Arial;", "color:White;", "background-color:Black;",
                 "padding:0px 2px 0px 2px;"}},
    {"branch4", {"margin:0px 5px 0px 20px;", "font:bold 110%/130% Arial;", "color:Brown;", "padding:0px 2px 0px 2px;"}},
    {"branch5", {"margin:0px 5px 0px 20px;", "font:bold 110%/130% Arial;"}},
    {"dousi_num", {"vertical-align: middle;", "font-weight: bold;", "font-size: 90%;", "color: Brown;",
                   "padding:0px 5px 0px 5px;"}},
    {"yourei", {"padding-left:30px;"}},
    {"yourei_yaku", {"padding-left:10px;", VR_ROYALFJ_YAKU_MARGIN}},
    {"yakugo", {"font-weight:bold;", "padding:0px 10px 0px 5px;"}},
    {"yougo_yaku", {"font-weight:bold;", VR_ROYALFJ_YAKU_MARGIN}},
    {"seiku", {"margin-left: 10px;", "font:bold 110% Arial;"}},
    {"seiku_yaku", {"margin-left: 5px;", "font-weight:bold;"}},
    {"kaigyo", {"padding-left:10px;"}},
    {"aster", {"font:bold 90% Arial;", "vertical-align:middle;", "color:Brown;"}},
    {"dash", {"font:900 140% sans-serif;", "color:Brown;"}},
    {"hinsi", {"font-weight: bold;", "margin:0px 2px 0px 5px;"}},
    {"tyuki", {"font-size: 90%;", "vertical-align:middle;", "padding-left:5px;"}},
    {"gentei1", {"font-weight: bold;", "color: Brown;", "margin-left:5px;"}},
    {"gentei2", {"font-size: 90%;", "vertical-align:middle;", "margin-left:2px;"}},
    {"doui", {"margin-left: 5px;", "font-weight:bold;", "padding-left: 5px;"}},
    {"hasei", {"margin-left: 5px;", "font-weight: bold;"}},
    {"hassei", {"margin-left: 5px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;"}},
    {"gogen", {"margin-left: 5px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;"}},
    {"gosou", {"font-size: 90%;", "vertical-align:middle;"}},
    {"maehuku", {"font-size: 90%;", "vertical-align:middle;"}},
    {"bunya", {"font-size: 90%;", "vertical-align:middle;"}},
    {"henka", {"margin: 0px 5px 0px 5px;", "font-size: 90%;", "vertical-align:middle;"}},
    {"setumei", {"margin:0px 2px 0px 2px;"}},
    {"sansyo2", {"font-weight:bold;", "margin:0px 2px 0px 3px;"}},
    {"yougo", {"font-weight:bold;", "padding:0px 10px 0px 20px;"}},
    {"inyou", {"font-weight:bold;"}},
    {"inyou_yaku", {"margin: 0px 10px 0px 10px;", "font-weight:bold;", "font-size: 90%;"}},
    {"kanren", {"font-weight:bold;"}},
    {"kanren_yaku", {"margin: 0px 10px 0px 10px;", "font-weight:bold;", "font-size: 90%;"}},
    {"daimei", {"font-weight:bold;"}},
    {"sakusya", {"padding-left: 10px;", "font-weight:bold;", "font-size: 90%;", "vertical-align:middle;",
                 "color:DarkGreen;"}},
};
#undef VR_ROYALFJ_YAKU_MARGIN
static_assert(std::size(kClassRules) == 37);

// The rule whose class tag is the whole token: the class names are unique,
// so a lookup by name gives the rule that trying them in order would.
const ClassRule* FindClassRule(std::string_view token) {
  constexpr std::string_view kOpen = "<span class=\"", kEnd = "\">";
  if (token.size() < kOpen.size() + kEnd.size() || !StartsWith(token, kOpen) ||
      token.substr(token.size() - kEnd.size()) != kEnd) {
    return nullptr;
  }
  static const std::unordered_map<std::string_view, const ClassRule*> byName = [] {
    std::unordered_map<std::string_view, const ClassRule*> m;
    for (const ClassRule& rule : kClassRules) m.emplace(rule.name, &rule);
    return m;
  }();
  const auto found = byName.find(token.substr(kOpen.size(), token.size() - kOpen.size() - kEnd.size()));
  return found == byName.end() ? nullptr : found->second;
}

bool ApplySpanClassStyle(std::string_view token, std::string& html, CloseStack& closes) {
  const ClassRule* rule = FindClassRule(token);
  if (!rule) return false;
  size_t count = 0;
  for (std::string_view style : rule->styles) {
    if (style.empty()) break;
    AppendStyleSpan(style, html);
    ++count;
  }
  if (rule == &kClassRules[0]) {
    html += kHeadwordIn;
    closes.push_back(kHeadwordClose);
  } else {
    closes.push_back(kCloses[count]);
  }
  return true;
}

// ---- Text ------------------------------------------------------------------------

// What converting a page's text tokens needs, made once for the page: a
// page has hundreds of them, and each made its own two strings.
struct TextScratch {
  std::string run, piece;
};

// A text token: Shift-JIS runs converted, character references decoded and
// written as text (a reference never becomes markup).
void AppendPageText(const std::string& token, std::string& html, TextScratch& scratch) {
  std::string& run = scratch.run;
  std::string& piece = scratch.piece;
  auto flush = [&] {
    if (run.empty()) return;
    CodePageToUtf8(run, piece, Cp932);
    html += piece;
    run.clear();
  };
  const size_t n = token.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(token[i]);
    if (IsSjisLeadByte(c) && i + 1 < n && IsSjisTrailByte(static_cast<unsigned char>(token[i + 1]))) {
      run.append(token, i, 2);  // a second byte 0x5C stays with its first
      i += 2;
    } else if (c != '&') {
      run += token[i++];
    } else {
      flush();
      const size_t taken = DecodeCharacterReference(token.c_str() + i, piece);
      AppendEscapedData(piece, html);
      i += taken > 0 ? taken : 1;
    }
  }
  flush();
}

// ---- Pronunciation groups ---------------------------------------------------

constexpr std::string_view kHatuon = "<span class=\"hatuon\">";
constexpr std::string_view kGosi = "<span class=\"gosi\">";

// From the group tag at `i` to the group's "</span>", where `i` is left
// (or the end of the tokens).
void RenderPronunciationGroup(const Tokens& tokens, size_t& i, std::string& html) {
  const bool hatuon = tokens[i] == kHatuon;
  if (hatuon) AppendStyleSpan("margin-left:10px;", html);
  AppendStyleSpan("font-weight: bold;", html);
  std::string ipa, mapped;
  size_t j = i + 1;
  for (; j < tokens.size() && tokens[j] != kCloses[1]; ++j) {
    const std::string& t = tokens[j];
    if (t == kGosi) {
      // The gosi span's text as it stands; its "</span>" is passed over.
      if (j + 1 < tokens.size()) {
        const std::string& content = tokens[j + 1];
        if (content[0] == '<') {
          AppendAllowedTag(content, html);
        } else {
          html += content;
        }
      }
      j = std::min(j + 2, tokens.size() - 1);
      continue;
    }
    mapped.clear();
    for (char c : t) {
      CVRRoyalFJ::ConvertPhoneticChar(c, ipa);
      mapped += ipa;
    }
    // A tag among the transcription is mapped like text; what stays of it
    // is still a tag, and is copied as every tag is.
    if (t[0] == '<') {
      AppendAllowedTag(mapped, html);
    } else {
      html += mapped;
    }
  }
  html += hatuon ? kCloses[2] : kCloses[1];
  i = j;
}

// ---- Special spans -------------------------------------------------------------

constexpr std::string_view kDroppedSpans[] = {
    "<span class=\"rubi\">", "<span class=\"gokei\">", "<span class=\"hogo\">", "<span class=\"hojo\">",
    "<span class=\"\">",
};
constexpr std::string_view kArrowClass = "class=\"arrow\"";
constexpr std::string_view kExampleArrowId = "<span id=\"arrow_yourei";
constexpr std::string_view kBlockLabel = "<span class=\"block_label\"";
constexpr std::string_view kExamplesLabel = "\x97\x70\x97\xe1";  // 用例
constexpr std::string_view kJump = "<span class=\"jump\"";
constexpr std::string_view kEntryJumpCall = "onClick=\"jump('";
constexpr std::string_view kPictureJumpCall = "onClick=\"openNewWin('../../../zuhan/";
constexpr std::string_view kGaiji = "<span class=\"gaiji\">";

bool IsLinkTargetByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A picture name that stays inside "zuhan": parts of letters, digits, "_",
// "-" and "." joined by "/", none empty and none "..". A name written with
// references or "%" escapes is no such name.
bool IsSafePictureName(std::string_view name) {
  if (name.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part.find("..") != std::string_view::npos) return false;
    for (char c : part) {
      const auto b = static_cast<unsigned char>(c);
      if (!IsLinkTargetByte(b) && c != '_' && c != '.') return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// The jump tag: an entry link, a picture link, or nothing. True when a
// link was opened.
bool AppendJump(std::string_view token, const CVRRoyalFJ& dic, std::string& html) {
  size_t at = token.find(kEntryJumpCall);
  if (at != std::string_view::npos) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "<a href=\"VRL_%08X_", dic.id);
    html += prefix;
    AppendEntryLinkLocator(token.substr(at + kEntryJumpCall.size(), kRoyalFJPageNameSize), html);
    html += "\">";
    return true;
  }
  at = token.find(kPictureJumpCall);
  if (at == std::string_view::npos) return false;
  const size_t from = at + kPictureJumpCall.size();
  const size_t quote = token.find('\'', from);
  if (quote == std::string_view::npos) return false;
  std::string name;
  CodePageToUtf8(token.substr(from, quote - from), name, Cp932);
  if (!IsSafePictureName(name)) return false;
  html += "<a href=\"";
  html += InstalledFileUrl(platform::FolderOf(dic.contentsFolderUtf8) + "/zuhan/" + name);
  html += "\">";
  return true;
}

// The span tests after the class rules. True when one took the token;
// `i` is then on the last token consumed.
bool ApplySpecialSpan(const Tokens& tokens, size_t& i, std::string& html, CloseStack& closes, const CVRRoyalFJ& dic) {
  const std::string& t = tokens[i];
  const bool hasNext = i + 1 < tokens.size();
  for (std::string_view dropped : kDroppedSpans) {
    if (t == dropped) return true;
  }
  if (t.find(kArrowClass) != std::string::npos) {
    if (StartsWith(t, kExampleArrowId) && hasNext) ++i;  // the arrow's mark
    AppendStyleSpan("font-weight: bold;", html);
    AppendStyleSpan("margin-left: 10px;", html);
    AppendStyleSpan("color: Green;", html);
    closes.push_back(kCloses[3]);
    return true;
  }
  if (StartsWith(t, kBlockLabel)) {
    if (hasNext && tokens[i + 1] == kExamplesLabel) ++i;  // "用例" is not shown
    AppendStyleSpan("font-size: 90%;", html);
    AppendStyleSpan("font-weight: bold;", html);
    AppendStyleSpan("vertical-align:middle;", html);
    AppendStyleSpan("color: Brown;", html);
    closes.push_back(kCloses[4]);
    return true;
  }
  if (StartsWith(t, kJump)) {
    if (AppendJump(t, dic, html)) closes.push_back("</a>");
    return true;
  }
  if (t == kGaiji) {
    if (hasNext) {
      std::string text;
      CVRRoyalFJ::ConvertGaiji(tokens[i + 1], text);
      html += text;  // the table's texts hold no markup characters
    }
    i = std::min(i + 2, tokens.size() - 1);  // the code and its "</span>"
    return true;
  }
  return false;
}

// ---- The loop ------------------------------------------------------------------

enum class Match { kText, kEquals, kBegins, kAnyTag };
enum class Step { kText, kPronunciation, kEnd, kDrop, kSpan, kSpanClose, kTag };

struct LoopTest {
  Match match;
  std::string_view text;
  Step step;
};

// Tried in this order for every token; the first that holds decides.
constexpr LoopTest kLoopTests[] = {
    {Match::kText, "", Step::kText},
    {Match::kEquals, "<span class=\"hatuon\">", Step::kPronunciation},
    {Match::kEquals, "<span class=\"hatuon_inline\">", Step::kPronunciation},
    {Match::kEquals, "<span class=\"phonetic\">", Step::kPronunciation},
    {Match::kEquals, "<span class=\"phonetic_inLine\">", Step::kPronunciation},
    {Match::kEquals, "</body>", Step::kEnd},
    {Match::kEquals, "<hr>", Step::kDrop},
    {Match::kBegins, "<span ", Step::kSpan},
    {Match::kEquals, "</span>", Step::kSpanClose},
    {Match::kEquals, "<div class=\"end_zone\">", Step::kEnd},
    {Match::kAnyTag, "", Step::kTag},
};

Step StepOf(const std::string& token) {
  for (const LoopTest& test : kLoopTests) {
    switch (test.match) {
      case Match::kText:
        if (token[0] != '<') return test.step;
        break;
      case Match::kEquals:
        if (token == test.text) return test.step;
        break;
      case Match::kBegins:
        if (StartsWith(token, test.text)) return test.step;
        break;
      case Match::kAnyTag:
        return test.step;
    }
  }
  return Step::kTag;
}

// Where a page's body starts: the token after its first body tag, one that
// begins with "<body " (an entry page's), or also a bare "<body>"; the end
// when there is none.
size_t BodyStart(const Tokens& tokens, bool bareTagToo) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (StartsWith(tokens[i], "<body ") || (bareTagToo && tokens[i] == "<body>")) return i + 1;
  }
  return tokens.size();
}

// The body's tokens from `from` into html.
void RenderBody(const Tokens& tokens, size_t from, const CVRRoyalFJ& dic, std::string& html) {
  CloseStack closes;
  TextScratch scratch;
  for (size_t i = from; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    switch (StepOf(t)) {
      case Step::kText:
        AppendPageText(t, html, scratch);
        break;
      case Step::kPronunciation:
        RenderPronunciationGroup(tokens, i, html);
        break;
      case Step::kEnd:
        return;  // what stays on the close stack is not written
      case Step::kDrop:
        break;
      case Step::kSpan:
        if (!ApplySpanClassStyle(t, html, closes) && !ApplySpecialSpan(tokens, i, html, closes, dic)) {
          AppendAllowedTag(t, html);
        }
        break;
      case Step::kSpanClose:
        if (closes.empty()) {
          html += t;
        } else {
          html += closes.back();
          closes.pop_back();
        }
        break;
      case Step::kTag:
        AppendAllowedTag(t, html);  // what the allow-list drops goes
        break;
    }
  }
}

// The link to the verb's conjugation table when the head page offers one:
// a page of the temp folder that the reader makes when it is followed
// (ReadMediaBytes), shown in the body tab as entry pages are.
void AppendVerbTableLink(const CVRRoyalFJ& dic, const std::string& pageName, std::string& html) {
  static constexpr std::string_view kButton = "<input type=\"button\" value=\"\x8a\x88\x97\x70\x95\x5c\"";  // 活用表
  static constexpr std::string_view kCall = "onClick=\"openVerbTable('";
  std::string head;
  if (!platform::ReadFile(dic.ItemPagePath(pageName, "_head"), head)) return;
  const size_t button = head.find(kButton);
  if (button == std::string::npos) return;
  const size_t call = head.find(kCall, button);
  if (call == std::string::npos) return;
  // Five letters or digits, or no link: the id names a file.
  const std::string_view id = std::string_view(head).substr(call + kCall.size(), 5);
  if (!royalfj::IsVerbId(id)) return;
  html += "<p><a style=\"border: solid 1px; padding: 0.1em; \" href=\"";
  html += TempMediaTarget(MediaRef{dic.code, kRoyalFJVerbTableMark, std::string(id), ".html"});
  html += "\">活用表</a></p>";
}

// Where the last whole mark stands at or behind `start`: sought backward by
// its first character (a comparison at every position from the page's end
// was a good part of a page's cost).
size_t LastMarkFrom(std::string_view html, size_t start, std::string_view mark) {
  for (size_t end = html.size(); end > start;) {
    const void* found = ::memrchr(html.data() + start, mark[0], end - start);
    if (!found) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - html.data());
    if (html.substr(at).starts_with(mark)) return at;
    end = at;
  }
  return std::string::npos;
}

// The headword between this call's markers into aux; the markers removed.
// Only what this call wrote (from `start`) is searched, so entries shown
// before keep theirs.
void TakeHeadword(size_t start, std::string& aux, std::string& html) {
  const size_t in = LastMarkFrom(html, start, kHeadwordIn);
  if (in == std::string::npos) return;
  size_t out = html.find(kHeadwordOut, in + kHeadwordIn.size());
  const size_t end = out == std::string::npos ? html.size() : out;
  Tokens tokens;
  TokenizeMarkup(std::string_view(html).substr(in, end - in), tokens, true);
  for (const std::string& t : tokens) {
    if (t[0] != '<') aux += t;
  }
  // A marker whose closing one never came takes the rest of the output.
  if (out != std::string::npos) html.erase(out, kHeadwordOut.size());
  html.erase(in, kHeadwordIn.size());
}

}  // namespace

void CVRRoyalFJ::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int, std::string& aux,
                         std::string& html) {
  const size_t start = html.size();
  std::string pageName;
  if (entryKey >= kRoyalFJPhraseBase) {
    const platform::File& sem = Sem();
    if (!sem.IsOpen()) return;
    pageName.resize(kRoyalFJPageNameSize);
    if (!sem.ReadExactAt(entryKey - kRoyalFJPhraseBase, pageName.data(), pageName.size())) {
      html += "RoyalFJ: entry_id error";
      return;
    }
  } else {
    const auto found = pageNames.find(entryKey);
    if (found == pageNames.end()) {
      html += "RoyalFJ: entry_id error";
      return;
    }
    pageName = found->second;
  }
  std::string page;
  if (!royalfj::IsPlainPageName(pageName) || !platform::ReadFile(ItemPagePath(pageName, ""), page)) {
    html += "RoyalFJ: file not found";
    return;
  }
  Tokens tokens;
  TokenizeMarkup(page, tokens, true);
  page.clear();
  RenderBody(tokens, BodyStart(tokens, false), *this, html);
  AppendVerbTableLink(*this, pageName, html);
  AppendCopyrightFooter(displayName, html);
  TakeHeadword(start, aux, html);
}

bool CVRRoyalFJ::MakesLinkedPage(const MediaRef& ref) const {
  return ref.mark == kRoyalFJVerbTableMark && ref.extension == ".html" && royalfj::IsVerbId(ref.key);
}

std::optional<std::string> CVRRoyalFJ::ReadMediaBytes(const MediaRef& ref) {
  if (!MakesLinkedPage(ref)) return std::nullopt;
  std::string bytes;
  const std::string path = contentsFolder + "/conju/" + ref.key[0] + "/" + ref.key + ".htm";
  if (!platform::ReadFile(path, bytes)) return std::nullopt;
  Tokens tokens;
  TokenizeMarkup(bytes, tokens, true);
  bytes.clear();
  // The title: the text of the page's own title, else the button's label.
  std::string title;
  TextScratch scratch;
  const auto titleTag = std::find(tokens.begin(), tokens.end(), "<title>");
  for (auto t = titleTag == tokens.end() ? titleTag : titleTag + 1; t != tokens.end() && (*t)[0] != '<'; ++t) {
    AppendPageText(*t, title, scratch);
  }
  if (title.empty()) title = "活用表";
  // The body through the allow-list first, as every page a link opens: a
  // script's or a sheet's text goes with its element (the entry renderer
  // takes tags one by one). What it keeps is then rendered as an entry's
  // body is, its class spans styled.
  std::string raw;
  for (size_t i = BodyStart(tokens, true); i < tokens.size(); ++i) raw += tokens[i];
  tokens.clear();
  std::string allowed;
  AppendFilteredMarkup(raw, allowed);
  TokenizeMarkup(allowed, tokens, true);
  std::string body;
  RenderBody(tokens, 0, *this, body);
  // Its headword markers have no entry to name.
  EraseAll(body, kHeadwordIn);
  EraseAll(body, kHeadwordOut);
  std::string page;
  AppendLinkedPage(title, {}, body, page);
  return page;
}
