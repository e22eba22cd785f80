// Text as dictionaries store it: the code pages, UTF-8 and UTF-16, the
// markup tokenizers and tag helpers, the character references (as the
// browser reads them too), the style values a page may keep, the bound on
// an entry's nesting and text size, the media sources of user dictionary
// bodies, and wildcard patterns.
//
// Input: the text; for the wildcard match, a pattern up to the first line
// break and the text after it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/japanese.h"
#include "common/latin.h"
#include "common/markup.h"
#include "common/string_utils.h"
#include "readers/base/markup_nesting.h"
#include "readers/base/markup_safety.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/live_markup.h"

namespace {

std::string Joined(const std::vector<std::string>& tokens) {
  std::string all;
  for (const std::string& t : tokens) all += t;
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Code pages and Unicode forms.
  std::string narrow;
  std::u16string wide;
  for (int encoding = 0; encoding <= 5; ++encoding) {
    CodePageToUtf8(text, narrow, static_cast<TextEncoding>(encoding));
    CodePageToWide(text, wide, static_cast<TextEncoding>(encoding));
  }
  Utf8ToWide(text, wide);
  WideToUtf8(wide, narrow);
  DecodeUtf8ToWide(text, wide);
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), text.data(), units.size() * 2);
  WideToUtf8(units, narrow);
  std::u16string folded = units;
  FoldLatinAccents(units, folded);
  ToUpperLatin1Wide(folded);
  std::string sjis = text;
  SjisToJis(sjis);
  JisToSjis(sjis);
  KatakanaToHiragana(sjis);
  HiraganaToKatakana(sjis);
  FullWidthLettersToUpperAscii(sjis);

  // Markup: without dropping bytes, the tokens are the text again.
  std::vector<std::string> tokens;
  TokenizeMarkup(text, tokens, false);
  if (Joined(tokens) != text) __builtin_trap();
  tokens.clear();
  SplitAtTags(text, tokens);
  if (Joined(tokens) != text) __builtin_trap();
  std::vector<std::string> kept;
  TokenizeMarkup(text, kept, true);
  std::string name, value;
  for (const std::string& token : tokens) {
    if (GetTagName(token, name, true)) {
      GetAttributeValue(token, "src", value, '"');
      GetAttributeValue(token, "class", value, '\'');
    }
  }
  CheckElementBalance(text, "<b>", "</b>");
  CheckElementBalance(text, "<p>", "</p>");
  std::string html = text;
  PrefixMediaSources("", html);
  if (html != text) __builtin_trap();  // an empty prefix changes nothing
  PrefixMediaSources("dic/", html);

  // Character references.
  std::string out;
  UnescapeHtml(text, out);
  DecodeCharacterReferences(text, out);
  DecodeNumericReferences(text, out);
  EscapeHtml(text, out);
  DecodeAttributeAsBrowser(text, out);

  // What a style keeps, written as a page writes it: the browser reads it
  // as nothing live, and the check keeps all of it again.
  std::string style, written, again;
  AppendSafeStyle(text, style);
  AppendEscapedHtml(style, written);
  if (!live_markup::Problems("<span style=\"" + written + "\">").empty()) __builtin_trap();
  AppendSafeStyle(written, again);
  if (again != style) __builtin_trap();

  // However the markup nests, what the bound lets through it lets through
  // again as it stands: it reads its own page as the browser would.
  const NestingBounds eight{.deepest = 8, .bodyFontPx = 16, .largestFontPx = 48};
  std::string bounded, boundedAgain;
  AppendNestingBounded(text, eight, bounded);
  AppendNestingBounded(bounded, eight, boundedAgain);
  if (boundedAgain != bounded) __builtin_trap();

  // Wildcards: pattern, a line break, text.
  const size_t cut = text.find('\n');
  const std::u16string pattern = Utf8ToWide(text.substr(0, cut));
  const std::u16string subject = cut == std::string::npos ? u"" : Utf8ToWide(text.substr(cut + 1));
  WildcardMatch(pattern, subject);
  std::vector<bool> literal(pattern.size());
  for (size_t i = 0; i < literal.size(); ++i) literal[i] = i % 3 == 0;
  WildcardMatch(pattern, subject, literal);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  sink("markup", "<p class='x'>a<b>b</b><br/><img src=\"a.png\" /><embed src=\"s.wav\">\r\n"
                 "<!-- c > d --><a href=\"VRL_1\">&amp;&#x41;&#66;&lt;</a></p>");
  sink("shift-jis", "\x82\xA0\x82\xA2\x83\x4A\x83\x5E\x81\x5B\x93\xFA\x96\x7B\xEA\xA0\xFC\xFC");
  sink("gbk-big5", "\xC4\xE3\xBA\xC3\xA4\x40\xA4\x6A\x81\x30");
  sink("utf-8", "辞書 café ｶﾀｶﾅ 𠮷 \xED\xA0\x80 \xC0\xAF");
  sink("wildcard", "*ba?a*\\*\nbanana split *");
  sink("style", "color:#00F; font-family:\"A&amp;B\", 'x;y'; background:u&#114l(x); width:expression(1);"
                "margin:-1em; padding:2px 4em; font-size:90%; position&colon;fixed; b:u&bsol;72l(x)");
  // Many media tags without a source: each step once searched to the end
  // (PrefixMediaSourcesTest.ManyTagsAreOnePass holds that case at scale).
  std::string tags;
  for (int i = 0; i < 2000; ++i) tags += "<img >";
  sink("media-tags", tags);
  // Deep and growing markup, and what the browser closes by itself.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += i % 3 == 0 ? "<ul><li>" : i % 3 == 1 ? "<table><tr><td>" : "<b><div></b>";
  sink("deep", deep + "x<p><big><big>y</p><font size=7><span style=\"font:bold 130%/150% Arial\">z");
  sink("closed-by-the-browser", "<p>a<p>b<li>c<li>d<dt>e<dd>f<table><tr><td>g<td>h<tr><th>i</table><h1>j<h2>k"
                                "<a href=x>l<a href=y>m<p><b>n</p><p><b>o</p><ruby>p<rt>q<rp>r</ruby><!-- s");
}
