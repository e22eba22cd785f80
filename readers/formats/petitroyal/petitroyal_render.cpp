// The item renderer of the Petit Royal reader: an item's body markup
// (UTF-8, attribute values in single quotes) walked token by token into
// the entry page. Span codes become fixed inline-style spans; a code's
// close text is rendered just before the end tag of its own span.
#include <cstdio>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/formats/petitroyal/petitroyal.h"

namespace {

// Tokens are views into the body or into the constant close texts.
using Tokens = std::vector<std::string_view>;

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// One span code: what its opening writes and the close text it has
// rendered before its span's end tag (empty: none).
struct SpanCodeRule {
  std::string_view code;
  std::string_view open;
  std::string_view close;
};

// The codes without a condition, in the order they are tried (the codes
// with one are handled before this table is looked at).
constexpr SpanCodeRule kSpanCodeRules[] = {
    {"tyk", "<span style=\"padding-left: 1em;\">（◆", "） "},
    {"yry", "<span style=\"padding-left: 0.5em;\">", ""},
    {"sky", "<span>", ""},
    {"skb", "<span style=\"color: brown; font-weight: bold; margin:0 0.5em 0 0.5em;\">", ""},
    {"vbn",
     "<span style=\"color: brown; font-size: 90%; border: 1px solid brown; padding:0.1em 0.2em; margin:0 0.5em 0 "
     "0.25em;\">",
     ""},
    {"hns", "<span style=\"font-size: 90%; border: 1px solid black; padding:0 0.1em; margin:0 0.5em 0 0.25em;\">",
     ""},
    {"snk",
     "<span style=\"font-size: 80%; border: 1px solid black; padding:0.1em; margin:0 1em 0 "
     "0.25em;\">参考</span><span>",
     ""},
    {"logo",
     "<span style=\"color: brown; border:solid 1px; font-size: 90%; padding:0 0.25em 0 0.25em; margin:0 0.25em 0 "
     "0.25em;\">",
     ""},
    {"logo_c",
     "<span style=\"color: brown; font-size: 90%;  padding:0 0.25em 0 0.25em; margin:0 0.25em 0 0.25em;\">", ""},
    {"kkm", "<span style=\"border:solid 1px; font-size: 80%; padding:0 0.2em 0 0.2em; margin:0 0.5em 0 0.5em;\">",
     ""},
    {"kkm_c",
     "<span style=\"color: brown; border:solid 1px brown; font-size: 90%; padding:0 0.1em 0 0.1em; margin:0 0.3em 0 "
     "0.3em;\">",
     ""},
    {"hnk", "<span style=\"font-weight: bold; color: brown\">―― ", ""},
    {"kyo", "<span style=\"font-size: larger; font-weight: bold;\">", ""},
    {"skan", "<span style=\"font-size: 75%; vertical-align: +10%; \">", ""},
    {"rubi", "<span style=\"font-size: 70%; \">", ""},
    {"gnk", "<span style=\"font-weight: bolder; \">", ""},
    {"has", "<span style=\"color: brown; margin-left:0.5em; \">◇</span><span style=\"font-weight: bolder; \">", ""},
    {"msb", "<span style=\"padding-right:1em; \">", ""},
    {"msy", "<span style=\"padding-left:0.5em; margin-left:0.25em;\">", ""},
    {"kgu", "<span>", ""},
    {"kby", "<span>", ""},
    {"nami", "<span>", ""},
    {"kju", "<span>", ""},
    {"eng", " （<span style=\"font-weight:bolder;\">", "<span style=\"font-weight:normal;\">） </span>"},
    {"maru", "<span style=\"font-size: 90%; border: 1px solid black; padding:0.1em 0.1em;\">", ""},
    {"kwa", "<span style=\"font-weight: bold; margin-right:0.5em;\">", ""},
    {"kwy", "<span>", ""},
    {"bet", "<span style=\"font-weight: bold; padding-right:0.5em;\">", ""},
    {"gok", "<span style=\"margin-right:0.5em; \">｟", "｠"},
    {"hse", "<span> （←", "） "},
    {"gos", "<span> ((", ")) "},
    {"zhk", "<span> ((", "))"},
    {"gnt", "<span style=\"margin-right:0.3em; \">｟", "｠"},
    {"bny", "<span>〖", "〗"},
    {"ryk", "<span> （略：", "） "},
    {"ggn", "<span> （＜", "） "},
    {"gng", "<span> （←", "） "},
    {"hgo", "<span> （★", "） "},
    {"doi", "<span>　（=", "）　"},
    {"hai", "<span>（⇔", "）"},
    {"stm", "<span> ((", ")) "},
    {"henk", "<span> （", "） "},
    {"dou", "<span> （", "） "},
    {"hoj", "<span>｟", "｠"},
    {"bns", "<span>(( ", " ))"},
    {"bnk", "<span> （過分：", "）"},
    {"phn", "<span>/", "/"},
    {"dbg", "<span><b>［ </b>", "<b> ］</b>"},
    {"kbn", "<span style=\"margin-left:1.5em; font-weight:bold; \">【", "】"},
    {"jds", "<span> （助動： ", "）"},
    {"sny", "<span style=\"margin-left: 1em; \">➯", ""},
    {"kji", "<span style=\"color:Brown; width:95%; \">会話をつなぐ", ""},
    {"tyi",
     "<span><span style=\"color:Brown; border:solid 1px Brown; font-size: 90%; padding:0.1em; margin-right:0.3em; "
     "\">注意</span>",
     ""},
    {"rui", "<span><span style=\"color:Brown; border:solid 1px Brown; \">類語</span>", ""},
    {"rsm", "<span><span style=\"color:white; background-color: Brown; \">レジュメ</span>", ""},
    {"kri",
     "<span style=\"font-weight: bold;\"><span style=\"color:Brown; border:solid 1px　Brown; font-size: 80%; "
     "padding:0 0.2em 0 0.2em; margin:0 0.5em 0 0.5em; \">会話</span>",
     ""},
    {"knr",
     "<span><span style=\"color:Brown; border:solid 1px Brown; font-size: 80%; padding:0 0.2em 0 0.2em; margin:0 "
     "0.5em 0 0.5em;\">関連<br /></span>",
     ""},
    {"rsme", "<span>", ""},
    {"kakomi", "<span>", ""},
    {"pnt",
     "<span style=\"font-family: bold 80%; background-color: Brown; color: white; padding: 0.1em; margin-right: "
     "0.5em; \">ポイント",
     ""},
    {"dim", "<span style=\"color:Brown; margin-right:1em; \">", ""},
    {"dbn",
     "<span style=\"font-weight: bold; color: white; background-color: Brown; padding-left:0.3em; "
     "padding-right:0.3em; margin-right:0.3em;\">",
     ""},
    {"lia", "<span style=\"font-size: 50%; vertical-align: +40%; color: Brown;\">", ""},
    {"maru_b", "<span style=\"font-size: 90%; vertical-align: +10%; color: white; background-color:#000000;\">", ""},
    {"okr", "<span> ＝", ""},
};

struct RankRule {
  std::string_view rank;
  std::string_view open;
  std::string_view mark;
};

constexpr RankRule kMidRules[] = {
    {"20", "<span style=\"font-size: 150%; font-weight: bold; color: brown;\">", "*** "},
    {"10", "<span style=\"font-size: 130%;  font-weight: bold; color: brown;\">", "** "},
    {"11", "<span style=\"font-size: 110%;  font-weight: bold; color: brown;\">", "* "},
    {"12", "<span style=\"font-weight: bold; color: brown;\">", ""},
    {"13", "<span style=\"font-weight: bold;\">", ""},
    {"00", "<span style=\"font-weight: bold;\">", ""},
    {"0C", "<span style=\"font-weight: bold; color: brown;\">", ""},
};

constexpr std::string_view kBlockLabels[] = {"用例", "結びつき", "会話文成句", "会話をつなぐ",
                                             "ポイント", "類語", "レジュメ", "関連"};

struct TableClass {
  std::string_view name;
  std::string_view open;
};

constexpr TableClass kTableClasses[] = {
    {"examples", "<table style=\"width: 90%; margin: 0 1em 0 1em; \">"},
    {"musubi",
     "<table style=\"margin-left: 2em; \"><tr><td><span style=\"color: brown; font-size: 90%; border: 1px solid "
     "brown; padding:0.1em 0.2em; margin:0 0.5em 0 0.25em;\">結びつき</span></td></tr>"},
    {"kaiwa_seiku",
     "<table style=\"border-top:solid 2px Brown; border-bottom:solid 2px Brown; width: 90%; margin:0 1em 0 1em; \">"},
    {"kaiwa",
     "<table style=\"background-color:beige; border-top:solid 1px Brown; border-bottom:solid 1px Brown; width: 90%; "
     "margin:0 1em 0 1em; \">"},
    {"point", "<table style=\"width: 90%; margin:0 3em 0 1em; border-left: double 3px Brown; \">"},
    {"hyou", "<table style=\"width: 90%; margin:0.5em 2em 0.5em 2em; border:solid 1px black; \" rules=\"all\" >"},
    {"ruigo",
     "<table style=\"width: 90%; background-color:beige; border-top:solid 10px #DCDCDC; border-bottom:solid 10px "
     "#DCDCDC; margin:0 1em 0 1em; \" >"},
    {"column",
     "<table style=\"width: 90%; border-top:solid 1px black; border-bottom:solid 1px black; margin:0 3em 0 1em; \" >"},
    {"resume", "<table style=\"width: 90%; margin:0 1em 0 1em; \">"},
    {"kanren", "<table style=\"padding-left:2.75em; \">"},
};

struct AnchorName {
  std::string_view marker;
  std::string_view written;  // empty: the anchor is dropped
};

constexpr AnchorName kAnchorNames[] = {
    {" name='idiom_", ""},
    {" name='kaiwa'", ""},
    {" name='point'", ""},
    {" name='musubi'", ""},
    {" name='kaiwa_seiku'", "<a style=\"color: brown; font-weight:bold; font-size:90%;\" />"},
    {" name='ruigo'", "<a style=\"color: brown; \" />"},
};

constexpr std::string_view kSearchCall = "onClick=\"searchItem('";

constexpr size_t kNone = static_cast<size_t>(-1);

// What a walk knows of each token of its list.
struct TokenMark {
  size_t endOf = kNone;        // the end tag of the span starting here
  size_t below = kNone;        // while pairing: the span open below this one
  std::string_view closeText;  // the close text to render before this token
};

// The lists of the walks of one body: a walk at each depth (the body, a
// close text within it, ...) reuses the lists of the one before it there.
struct WalkLists {
  struct Level {
    Tokens tokens;
    std::vector<TokenMark> marks;
  };
  std::deque<Level> levels;  // by depth; a deque keeps each level in place as it grows
  Level& At(size_t depth) {
    while (levels.size() <= depth) levels.emplace_back();
    return levels[depth];
  }
};

// The walk over one token list. Close texts are not inserted into the list:
// each span start is paired once with its end tag (a stack over the list),
// and a close text is kept beside the end tag it goes before and rendered,
// as a list of its own, when the walk reaches that end tag.
class BodyWalk {
 public:
  BodyWalk(std::span<const std::string_view> tokens, uint32_t dicId, std::string& out, WalkLists& lists,
           size_t depth)
      : tokens_(tokens), dicId_(dicId), out_(out), lists_(lists), depth_(depth), at_(lists.At(depth).marks) {
    at_.assign(tokens.size(), TokenMark());
    // The stack of open spans runs through the marks of those spans.
    size_t open = kNone;
    std::string name;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (!GetTagName(tokens_[i], name, false)) continue;
      if (name == "span") {
        at_[i].below = open;
        open = i;
      } else if (name == "/span" && open != kNone) {
        at_[open].endOf = i;
        open = at_[open].below;
      }
    }
  }

  void Run() {
    std::string name;
    for (size_t pos = 0; pos < tokens_.size(); ++pos) {
      if (!at_[pos].closeText.empty()) {
        // A close text is constant markup whose spans close within it.
        Tokens& inner = lists_.At(depth_ + 1).tokens;
        inner.clear();
        TokenizeMarkupViews(at_[pos].closeText, inner);
        BodyWalk(inner, dicId_, out_, lists_, depth_ + 1).Run();
      }
      const std::string_view token = tokens_[pos];
      if (!GetTagName(token, name, false)) {
        // Text as it stands; a "<" that never closed is no tag in the page.
        if (!token.empty() && token[0] == '<') {
          AppendEscapedHtml(token, out_);
        } else {
          out_ += token;
        }
        continue;
      }
      if (name == "span") {
        pos = ApplySpanCodeStyle(pos);
      } else if (name == "i" || name == "/i" || name == "b" || name == "/b" || name == "sup" || name == "/sup" ||
                 name == "br/" || name == "/span" || name == "/table" || name == "tr" || name == "/tr" ||
                 name == "td" || name == "/td" || name == "th" || name == "/th" || name == "/a") {
        CopyTag(token);
      } else if (name == "tt") {
        // dropped
      } else if (name == "table") {
        TableTag(token);
      } else if (name == "a" && Contains(token, kSearchCall)) {
        EntryLink(token);
      } else if (name == "a/" && AnchorTag(token)) {
        // written or dropped by its name
      } else {
        ShowTag(token);
      }
    }
  }

 private:
  // A tag copied into the page as it stands, unless something in it would
  // act in the page: then only its plain form.
  void CopyTag(std::string_view token) {
    if (token.starts_with("</")) {
      // An end tag acts through its name alone (one of the rules' names):
      // whatever else it holds is dropped.
      std::string name;
      GetTagName(token, name, false);
      out_ += '<';
      out_ += name;
      out_ += '>';
      return;
    }
    if (!AppendAllowedTag(token, out_)) ShowTag(token);
  }

  // A tag no rule takes shows as red text.
  void ShowTag(std::string_view token) {
    out_ += "<span style=\"color:#FF0000;\" >";
    AppendEscapedHtml(token, out_);
    out_ += "</span>";
  }

  void TableTag(std::string_view token) {
    std::string cls;
    GetAttributeValue(token, "class", cls, '\'');
    for (const TableClass& c : kTableClasses) {
      if (cls == c.name) {
        out_ += c.open;
        return;
      }
    }
    CopyTag(token);
  }

  void EntryLink(std::string_view token) {
    const size_t from = token.find(kSearchCall) + kSearchCall.size();
    const size_t quote = token.find('\'', from);
    if (quote == std::string_view::npos) return;
    char id[16];
    std::snprintf(id, sizeof id, "%08X", dicId_);
    out_ += "<a href=\"VRL_";
    out_ += id;
    out_ += "_REF";
    AppendEscapedData(token.substr(from, quote - from), out_);
    out_ += "\">";
  }

  // True when the anchor's name is one the rule knows.
  bool AnchorTag(std::string_view token) {
    for (const AnchorName& a : kAnchorNames) {
      if (Contains(token, a.marker)) {
        out_ += a.written;
        return true;
      }
    }
    return false;
  }

  void Close(size_t pos, std::string_view closeText) {
    if (at_[pos].endOf == kNone) return;  // the span never ends: no close text
    at_[at_[pos].endOf].closeText = closeText;  // one start pairs with each end
  }

  // The span start tag at pos; gives the position the walk goes on after.
  size_t ApplySpanCodeStyle(size_t pos) {
    const std::string_view tag = tokens_[pos];
    std::string code;
    GetAttributeValue(tag, "class", code, '\'');
    if (code == "ykg") return pos;
    if (code == "mid") {
      std::string rank;
      GetAttributeValue(tag, "rank", rank, '\'');
      for (const RankRule& r : kMidRules) {
        if (rank == r.rank) {
          out_ += r.open;
          out_ += r.mark;
          break;
        }
      }
      return pos;
    }
    if (code == "ggi") {
      std::string rank;
      GetAttributeValue(tag, "rank", rank, '\'');
      if (rank == "3") out_ += "<span style=\"margin-left:1em; color: brown; \">";
      return pos;
    }
    if (code == "hat") {
      out_ += "<span style=\"margin-left: 0.5em; margin-right: 0.5em;\">";
      if (Contains(tag, "pf='/'")) out_ += "/";
      if (Contains(tag, "sf='/'")) Close(pos, "/");
      return pos;
    }
    if (code == "hak") {
      out_ += "<span style=\"color: green; margin-right: 0.5em;\">";
      if (Contains(tag, "sf='/'")) Close(pos, "<span style=\"color: black;\">/</span>");
      return pos;
    }
    if (code == "yri") {
      if (Contains(tag, "pf='P'")) out_ += "■■■■";
      return pos;
    }
    if (code == "blockmark") {
      if (pos + 2 < tokens_.size() && tokens_[pos + 2] == "</span>") {
        for (std::string_view label : kBlockLabels) {
          if (tokens_[pos + 1] == label) return pos + 2;
        }
      }
      return pos;
    }
    if (code == "sku") {
      out_ += Contains(tag, "pf='20'")
                  ? "<span style=\"color: brown; font-weight: bold; padding-left:0.25em; padding-right:0.25em; "
                    "margin-right:0.25em;\">"
                  : "<span style=\"font-weight: bold; padding-left:0.25em; padding-right:0.25em; "
                    "margin-right:0.25em;\">";
      return pos;
    }
    for (const SpanCodeRule& rule : kSpanCodeRules) {
      if (code == rule.code) {
        out_ += rule.open;
        if (!rule.close.empty()) Close(pos, rule.close);
        return pos;
      }
    }
    if (code.empty()) {
      out_ += "<span>";
    } else if (tag.starts_with("<span style=")) {
      CopyTag(tag);
    } else {
      out_ += "<span style=\"color:blue;\" >";
      AppendEscapedHtml(tag, out_);
      out_ += "</span>";
    }
    return pos;
  }

  std::span<const std::string_view> tokens_;
  uint32_t dicId_;
  std::string& out_;
  WalkLists& lists_;
  size_t depth_;
  std::vector<TokenMark>& at_;  // this depth's marks, one for each token
};

}  // namespace

namespace petitroyal {

bool IsSafeConjugationId(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

void RenderBody(std::string_view body, uint32_t dicId, std::string& html) {
  WalkLists lists;
  Tokens& tokens = lists.At(0).tokens;
  TokenizeMarkupViews(body, tokens);
  BodyWalk(tokens, dicId, html, lists, 0).Run();
}

}  // namespace petitroyal

void CVRPetitRoyal::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int, std::string& title,
                            std::string& html) {
  uint32_t item = entryKey;
  if (item >= kPetitRoyalPseudoBase && !ResolvePseudoId(item, &item, nullptr)) return;
  if (item == 0 || item >= kPetitRoyalPseudoBase) return;
  std::string_view heading, body;
  if (!ReadItem(item, heading, &body)) return;

  title.clear();
  headingTokens_.clear();
  TokenizeMarkupViews(heading, headingTokens_);
  std::string_view conjugationTag;
  for (std::string_view token : headingTokens_) {
    if (token.empty() || token[0] != '<') {
      title += token;
    } else if (Contains(token, "value='活用表'")) {
      conjugationTag = token;
    }
  }

  html += "<table style=\"width: 100%;\">";
  if (body != renderedBody_ || id != renderedFor_) {
    renderedHtml_.clear();
    petitroyal::RenderBody(body, id, renderedHtml_);
    renderedBody_.assign(body);
    renderedFor_ = id;
  }
  html += renderedHtml_;
  html += "</table>";

  constexpr std::string_view kShowTable = "showCTable('";
  const size_t call = conjugationTag.find(kShowTable);
  if (call != std::string_view::npos) {
    const size_t from = call + kShowTable.size();
    const size_t quote = conjugationTag.find('\'', from);
    const std::string_view conjugationId =
        quote == std::string_view::npos ? std::string_view() : conjugationTag.substr(from, quote - from);
    // The id names a file of the temp folder: only a plain name is linked.
    if (petitroyal::IsSafeConjugationId(conjugationId)) {
      const MediaRef page{code, kPetitRoyalConjugationMark, kPetitRoyalConjugationKeyPrefix + std::string(conjugationId),
                          ".html"};
      html += "<p><a style=\"border: solid 1px; padding: 0.1em; \" href=\"";
      html += TempMediaTarget(page);
      html += "\">活用表</a></p>";
    }
  }
  AppendCopyrightFooter(displayName, html);
}
