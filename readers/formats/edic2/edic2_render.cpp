#include <cstdio>
#include <optional>

#include "dictionary/page_text.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"
#include "readers/formats/edic2/edic2_links.h"
#include "readers/formats/edic2/edic2_reader.h"

namespace {

constexpr std::string_view kLineBreak = "<CR>";
constexpr std::string_view kSeparator = " | ";
constexpr size_t kHeadwordCharacters = 256;
constexpr std::string_view kMainCode = "000";
constexpr std::string_view kMainEntryLabel = "[収録辞書見出し]";

// <a href="VRL_<id>_<key>">, the key's bytes in the form the link
// dispatcher hands back to ResolveLink.
void AppendLinkStart(uint32_t dicId, std::string_view key, std::string& html) {
  char id[16];
  std::snprintf(id, sizeof id, "%08X", dicId);
  html += "<a href=\"VRL_";
  html += id;
  html += '_';
  AppendEntryLinkLocator(Edic2KeyText(key), html);
  html += "\">";
}

// The body text's first 256 characters, ending where a zero byte or a
// character cut short would begin.
std::string_view HeadwordCharacters(std::string_view text) {
  size_t i = 0;
  for (size_t chars = 0; chars < kHeadwordCharacters && i < text.size() && text[i] != '\0'; ++chars) {
    const int n = Utf8SequenceLength(static_cast<uint8_t>(text[i]));
    if (n < 0 || static_cast<size_t>(n) > text.size() - i) break;
    i += static_cast<size_t>(n);
  }
  return text.substr(0, i);
}

}  // namespace

std::string Edic2TrimHeadline(std::string_view text) {
  const size_t p = text.find(kSeparator);
  if (p == 0) return std::string(text.substr(kSeparator.size()));
  if (p != std::string_view::npos && p + kSeparator.size() == text.size()) return std::string(text.substr(0, p));
  return std::string(text);
}

std::string Edic2StripLinks(std::string_view text) {
  std::string out;
  ForEachEdic2Link(
      text, [&](std::string_view run) { out += run; }, [&](std::string_view link, std::string_view) { out += link; });
  return out;
}

std::string Edic2HeadwordOf(const std::vector<EDIC2_ITEM_ELEMENT>& elements) {
  for (const EDIC2_ITEM_ELEMENT& e : elements) {
    switch (e.kind) {
      case kEdic2Title:
        return e.text;
      case kEdic2Headline:
        return Edic2TrimHeadline(e.text);
      case kEdic2Body:
      case kEdic2BodyAlt: {
        std::string_view copy = HeadwordCharacters(e.text);
        copy = copy.substr(0, copy.find(kLineBreak));
        return Edic2StripLinks(copy);
      }
      default:
        break;
    }
  }
  return "...";
}

void CVREDIC2::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int, std::string& title,
                       std::string& html) {
  std::vector<EDIC2_ITEM_ELEMENT> elements;
  std::string dicName;
  if (!LoadItem(entryKey, elements, &dicName)) {
    html += "file not found";
    return;
  }
  bool hasBody = false;
  for (const EDIC2_ITEM_ELEMENT& e : elements) hasBody = hasBody || e.kind == kEdic2Body || e.kind == kEdic2BodyAlt;

  // Element texts carry the product's own markup, which reaches the page
  // through the readers' allow-list; the title keeps only its text.
  std::optional<std::string> titleMarkup;  // of the last title or headline element
  std::string headerKey;
  bool subEntry = false;
  for (const EDIC2_ITEM_ELEMENT& e : elements) {
    switch (e.kind) {
      case kEdic2Title:
        titleMarkup = e.text;
        break;
      case kEdic2Headline:
        titleMarkup = Edic2TrimHeadline(e.text);
        html += hasBody ? "<p><b>" : "<p>";
        AppendFilteredMarkup(*titleMarkup, html);
        html += hasBody ? "</b></p>" : "</p>";
        break;
      case kEdic2Body:
      case kEdic2BodyAlt: {
        // "<CR>" is a line break; replacing each in turn from the front is
        // one pass, since "<br />" can never complete a "<CR>".
        std::string text;
        size_t pos = 0;
        for (size_t at = e.text.find(kLineBreak); at != std::string::npos; at = e.text.find(kLineBreak, pos)) {
          text.append(e.text, pos, at - pos);
          text += "<br />";
          pos = at + kLineBreak.size();
        }
        text.append(e.text, pos);
        html += "<p>";
        ForEachEdic2Link(
            text, [&](std::string_view run) { AppendFilteredMarkup(run, html); },
            [&](std::string_view link, std::string_view key) {
              AppendLinkStart(id, key, html);
              AppendFilteredMarkup(link, html);
              html += "</a>";
            });
        html += "</p>";
        break;
      }
      case kEdic2HeaderKey:
        headerKey = e.text;
        break;
      case kEdic2HeaderCode:
        if (e.text != kMainCode) subEntry = true;
        break;
      default:
        break;
    }
  }
  if (subEntry) {
    html += "<p>";
    AppendLinkStart(id, headerKey, html);
    html += kMainEntryLabel;
    html += "</a></p>";
  }
  // The footer escapes the names (the table's comes from config.ini).
  AppendCopyrightFooter(displayName + " (" + dicName + ")", html);
  if (titleMarkup) {
    title.clear();
    AppendTitleText(*titleMarkup, title);
  }
  if (title.empty()) {
    std::string headword;
    GetUTF8HeadWord(entryKey, headword);
    AppendTitleText(headword, title);
  }
}
