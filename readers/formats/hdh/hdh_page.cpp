// The page of an HDH item: its tagged Shift-JIS text walked once, text bytes
// converted to UTF-8 and each tag replaced by fixed HTML; the item's title
// goes between two markers that the page end takes out into the title.
#include <cstdio>
#include <string_view>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "readers/formats/hdh/hdh.h"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kTitleIn = "[HDH_ITEM_TITLE_IN]";
constexpr std::string_view kTitleOut = "[HDH_ITEM_TITLE_OUT]";
constexpr std::string_view kAnchorOpening = "<A REFID=\"";
constexpr std::string_view kFontOpening = "<SPECIAL FNAME=\"";
constexpr std::string_view kListFontSpan = "<span style=\"font-family:HDHListGothic;\" >";
constexpr std::string_view kRedSpan = "<span style=\"color:#FF0000; \">";
constexpr std::string_view kFooterOpening = "<div align=\"right\"><font size=\"-1\">";
constexpr size_t kPictureKeyBytes = 9;  // the bytes after the '#' of a META reference

// The tags that write fixed HTML, in the order they are tested; `prefix`
// rows match any tag text that begins with the literal.
struct FixedTag {
  std::string_view tag;
  bool prefix;
  std::string_view html;
};
constexpr FixedTag kFixedTags[] = {
    {"<BODY>", false, "<p>"},
    {"<TITLE>", false, "<big><b>[HDH_ITEM_TITLE_IN]"},
    {"</TITLE>", false, "[HDH_ITEM_TITLE_OUT]</b></big><br />"},
    {"<YOMI1>", false, ""},
    {"</YOMI1>", false, "<br />"},
    {"<EUTITLE>", false, ""},
    {"</EUTITLE>", false, "<br />"},
    {"<SBREAK", true, ""},
    {"<Z", true, "<br />"},
    {"</Z", true, "<br />"},
    {"<BIRTH>", false, ""},
    {"</BIRTH>", false, ""},
    {"<BOLD>", false, "<b>"},
    {"</BOLD>", false, "</b>"},
    {"<RUBI>", false, "<span style=\"font-size:small; \">("},
    {"</RUBI>", false, ")</span>"},
    {"<SUP>", false, "<sup>"},
    {"</SUP>", false, "</sup>"},
    {"<SUB>", false, "<sup>"},  // as the product shows it
    {"</SUB>", false, "</sup>"},
    {"<ITALIC>", false, "<i>"},
    {"</ITALIC>", false, "</i>"},
};

const FixedTag* FindFixedTag(std::string_view tag) {
  for (const FixedTag& row : kFixedTags) {
    if (row.prefix ? tag.starts_with(row.tag) : tag == row.tag) return &row;
  }
  return nullptr;
}

// The text between the first double quote of a tag text and the next one.
std::optional<std::string_view> QuotedValue(std::string_view tag) {
  const size_t open = tag.find('"');
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = tag.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return tag.substr(open + 1, close - open - 1);
}

// One Shift-JIS pair of page text; the extension area and unmapped 0x84
// codes take the list font.
void AppendPagePair(uint8_t lead, uint8_t trail, std::string& html) {
  if (CHDH::ConvertCharacter(lead, trail, html)) return;
  const bool listFont = lead == 0x84 || (lead << 8 | trail) >= 0xF040;
  if (listFont) html += kListFontSpan;
  AppendHdhPair(lead, trail, html);
  if (listFont) html += "</span>";
}

void RemoveAll(std::string& html, std::string_view marker) {
  for (size_t at; (at = html.find(marker)) != std::string::npos;) html.erase(at, marker.size());
}

}  // namespace

void CHDH::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int, std::string& title,
                   std::string& html) {
  const uint32_t position = ItemIdToPosition(entryKey);
  if (position == kHdhNoPosition || !store.LoadBlock(position / 1000)) return;
  std::string_view text = store.LoadedText();
  text = text.substr(0, kHdhItemTextBytes);
  if (text.empty()) return;
  RenderPage(text, title, html);
}

bool CHDH::RenderPage(std::string_view text, std::string& title, std::string& html) {
  bool linkOpen = false;
  bool doubleBreak = false;
  // The picture tag of a picture name "_" + key + extension.
  auto appendPicture = [&](std::string_view key, std::string_view extension) {
    if (key.empty()) return;
    const MediaRef ref{code, "_" + std::string(key.substr(0, 1)), std::string(key.substr(1)), std::string(extension)};
    AppendTempImageTag(ref, html);
  };
  size_t cur = 0;
  const size_t end = text.size();
  while (cur < end) {
    const uint8_t b = static_cast<uint8_t>(text[cur]);
    if (b != '<') {
      if (IsHdhLeadByte(b) && cur + 1 < end && IsHdhTrailByte(static_cast<uint8_t>(text[cur + 1]))) {
        AppendPagePair(b, static_cast<uint8_t>(text[cur + 1]), html);
        cur += 2;
      } else if (const char* entity = HtmlEntityOf(static_cast<char>(b)); entity != nullptr) {
        html += entity;
        ++cur;
      } else if (b == '\\' && cur + 1 < end && text[cur + 1] == 'n') {
        html += "<br />";
        cur += 2;
      } else {
        AppendHdhByte(b, html);
        ++cur;
      }
      continue;
    }

    // A tag: from "<" through the first ">" after it, or to the end.
    const size_t tagStart = cur;
    const size_t close = text.find('>', cur + 1);
    cur = close == std::string_view::npos ? end : close + 1;
    const std::string_view tag = text.substr(tagStart, cur - tagStart);

    if (tag == "<CR>") continue;
    if (tag == "<TOC>") {
      const size_t tocEnd = text.find("</TOC>", cur);
      cur = tocEnd == std::string_view::npos ? end : tocEnd + 6;
      continue;
    }
    if (tag == "</BODY>") {
      html += "</p>";
      break;
    }
    if (const FixedTag* row = FindFixedTag(tag)) {
      html += row->html;
      continue;
    }
    if (tag.starts_with(kAnchorOpening)) {
      linkOpen = false;
      doubleBreak = false;
      const int kind = tag.size() > kAnchorOpening.size() ? static_cast<uint8_t>(tag[kAnchorOpening.size()]) : -1;
      if (kind == 'A') {
        doubleBreak = true;
      } else if (text.substr(cur).starts_with("<META ")) {
        // A picture of META.STG; its caption up to "</A>" is not shown.
        const size_t afterMeta = cur + 6;
        // A key cut short by the end of the text names no picture.
        if (afterMeta < end && text[afterMeta] == '#' && end - afterMeta - 1 >= kPictureKeyBytes)
          appendPicture(text.substr(afterMeta + 1, kPictureKeyBytes), kHdhMetafileExtension);
        const size_t anchorEnd = text.find("</A>", afterMeta);
        cur = anchorEnd == std::string_view::npos ? end : anchorEnd + 4;
      } else if (kind >= '0' && kind <= '9') {
        if (const std::optional<std::string_view> value = QuotedValue(tag)) {
          char id[16];
          std::snprintf(id, sizeof id, "%08X_", this->id);
          html += "<a href=\"VRL_";
          html += id;
          // The locator is the book's data: escaped like any attribute text.
          AppendEscapedHtml(*value, html);
          html += "\">";
          linkOpen = true;
        }
      } else if (kind == 'E' || kind == 'J') {
        if (const std::optional<std::string_view> value = QuotedValue(tag))
          appendPicture(*value, kind == 'E' ? kHdhMetafileExtension : kHdhJpegExtension);
      } else {
        html += kRedSpan;
        AppendEscapedHtml(tag, html);
        html += "</span>";
      }
      continue;
    }
    if (tag == "</A>") {
      if (linkOpen) html += "</a>";
      if (doubleBreak) html += "<br /><br />";
      continue;
    }
    if (tag.starts_with(kFontOpening)) {
      if (const std::optional<std::string_view> face = QuotedValue(tag)) {
        std::string name;
        CodePageToUtf8(*face, name, TextEncoding::Cp932);
        html += "<span style=\"font-family:";
        html += name == "HDHゴシック" ? "HDHGothic" : name == "HDH明朝" ? "HDHMincho" : "HDHListGothic";
        html += ";\" >";
      }
      continue;
    }
    if (tag == "</SPECIAL>") {
      html += "</span>";
      continue;
    }
    // Not a tag of the book: shown as text from its "<" on.
    html += "&lt;";
    cur = tagStart + 1;
  }

  // The page end: the footer, then the title out of its markers.
  html += kEndOfBodyMarker;
  html += kFooterOpening;
  AppendEscapedHtml(displayName, html);  // the book's title is text
  html += "</font></div>";
  title.clear();
  bool pair = false;
  const size_t in = html.find(kTitleIn);
  if (in != std::string::npos) {
    const size_t out = html.find(kTitleOut, in);
    if (out != std::string::npos) {
      pair = true;
      title = html.substr(in + kTitleIn.size(), out - in - kTitleIn.size());
      html.erase(out, kTitleOut.size());
      html.erase(in, kTitleIn.size());
    }
  }
  // Markers of a title never closed, or of later titles, are not shown.
  RemoveAll(html, kTitleIn);
  RemoveAll(html, kTitleOut);
  if (title.empty()) title = "N/A";
  return pair;
}
