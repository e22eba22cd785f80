#include "viewer/page_composer.h"

#include <algorithm>
#include <sstream>
#include <string_view>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "readers/page_nesting.h"
#include "readers/page_title.h"
#include "viewer/search_driver.h"

namespace {

constexpr std::string_view kHr = "<hr />";
constexpr char kNotRegistered[] = "<p>[dictionary not found]</p>";
// What an entry shows whose reader failed while rendering it.
constexpr char kEntryFailed[] = "<p>[Error]</p>";
constexpr char kNoTitle[] = "no title";

// "#RRGGBB" of a colour.
std::string Html(uint32_t color) {
  std::string out;
  ColorToHtml(color, out);
  return out;
}

// The font family of the page's style sheet, UTF-8: the Latin font, ", "
// and the body font, or the body font alone. A style sheet decodes no
// entities: what could end the font's string or the sheet is left out of
// the names instead.
std::string FontFamily(const PageComposerSettings& s) {
  std::u16string family = s.bodyFontName;
  if (!s.latinFontName.empty()) family = s.latinFontName + u", " + s.bodyFontName;
  std::erase_if(family, [](char16_t c) { return c == u'"' || c == u'\\' || c == u'<' || c == u'>'; });
  return WideToUtf8(family);
}

// The page's head and the start of its body, up to the first entry's marker.
void AppendPageStart(const PageComposerSettings& s, const VRMergedDicEntry& first, std::string& page) {
  // lang: Han characters take their Japanese forms.
  page += "<?xml version=\"1.0\"?><html lang=\"ja\">";
  page += "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\" />";
  // Before anything the page loads: a filter mistake in a reader stays harmless.
  AppendContentPolicyMeta(page);
  page += "<style type=\"text/css\"> a { text-decoration: none; }";
  page += " body, table, p { background-color: ";
  page += Html(s.backgroundColor);
  page += "; font-family: \"";
  page += FontFamily(s);
  page += "\"; font-size: ";
  page += std::to_string(s.bodyFontSize);
  page += "pt; } ";
  // External characters are pictures of one em of the text around them
  // (the picture's own proportions make a narrow one half as wide), their
  // foot on the foot of the line's em box rather than raised to its top.
  page += " img[alt=\"*\"][align=\"top\"] { height: 1em; width: auto; vertical-align: -0.12em; }";
  page += " </style>";
  page += "</head><body><!-- Vocabrine -->";
  char marker[40];
  std::snprintf(marker, sizeof marker, "<!-- VRCE_%08X_%08X -->", static_cast<unsigned>(first.dicId),
                static_cast<unsigned>(first.entryKey));
  page += marker;
}

std::string StampOf(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace

void ReadPageDisplaySettings(PageComposerSettings& settings) {
  GetDisplaySetting(settings.bodyFontName, settings.bodyFontSize, kDisplayBody, nullptr);
  int latinSize = 10;
  GetDisplaySetting(settings.latinFontName, latinSize, kDisplayLatin, &settings.backgroundColor);
}

void UnescapeCaptionText(const std::string& in, std::string& out) {
  out.clear();
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&&"}};
  const std::string_view text(in.c_str());  // a zero byte ends it
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, with] : kEntities) {
        if (text.substr(i, entity.size()) == entity) {
          out += with;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
}

BodyPageComposer::BodyPageComposer(const DictionaryRegistry& registry, std::string pageFolder,
                                   std::string tempFolder)
    : registry_(registry),
      pageFolder_(std::move(pageFolder)),
      tempFolder_(tempFolder.empty() ? GetPreferencePathUtf8(kPrefTemp) : std::move(tempFolder)) {}

std::string BodyPageComposer::NextStamp() {
  std::time_t t = std::max(clock(), lastStampTime_ + 1);
  // Pages of other windows (or of a clock set back) keep their names too;
  // the search ends after a day's worth of taken names.
  for (int tries = 0; tries < 86400; ++tries, ++t) {
    const std::string base = pageFolder_ + "/" + StampOf(t);
    if (!platform::PathExistsResolved(base + ".html") && !platform::PathExistsResolved(base + ".ndat")) break;
  }
  lastStampTime_ = t;
  return StampOf(t);
}

ComposedPage BodyPageComposer::Compose(const std::vector<VRMergedDicEntry>& entries,
                                       const PageComposerSettings& s) {
  ComposedPage r;
  if (entries.empty()) {
    r.error = "表示する項目がありません";
    return r;
  }
  const std::string stamp = NextStamp();
  r.pageFile = stamp + ".html";
  r.pagePath = pageFolder_ + "/" + r.pageFile;

  std::string& page = r.html;
  page.reserve(100000);
  AppendPageStart(s, entries.front(), page);

  std::string title;
  std::string pageTitle;
  bool first = true;
  size_t soundPos = std::string::npos;
  CVRDictionary* soundDic = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    const VRMergedDicEntry& entry = entries[i];
    CVRDictionary* dic = registry_.Find(entry.dicId);
    size_t entryStart = page.size();
    if (dic) {
      try {
        dic->GetHTML(entry.entryKey, entry.subKeys, first, s.lineHeight, title, page);
        if (const std::string part = distinguishingPart ? distinguishingPart(entry.dicId) : std::string();
            !part.empty()) {
          std::string named = "（";
          AppendEscapedHtml(part, named);  // a folder's name is text, never markup
          named += "）";
          AppendToEntryFooter(named, entryStart, page);
        }
        // However the entry nests, its page shows at once and its text at a
        // readable size.
        BoundEntryNesting(page, entryStart, s.bodyFontSize);
      } catch (...) {
        // What the reader appended before it failed goes with it.
        page.resize(entryStart);
        page += kEntryFailed;
      }
    } else {
      page += kNotRegistered;
    }
    if (i == 0) {
      if (title.empty()) title = kNoTitle;
      // The title comes from the dictionary's data: only its text reaches the
      // head (and the caption), whatever markup it holds.
      AppendPageTitle(title, pageTitle);
      if (pageTitle.empty()) pageTitle = kNoTitle;
      const size_t head = page.find("</head>");
      if (head != std::string::npos) page.insert(head, "<title>" + pageTitle + "</title>");
      entryStart = 0;
    }
    if (s.soundAutoPlay && soundPos == std::string::npos) {
      soundPos = page.find(kSupportedSoundMarker, entryStart);
      if (soundPos != std::string::npos) soundDic = dic;
    }
    if (page.size() > kPageCutSize) {
      if (i + 1 == entries.size()) break;
      r.ndatPath = pageFolder_ + "/" + stamp + ".ndat";
      page += kHr;
      page += "<br />";
      page += "<div align=\"center\"><a href=\"";
      page += stamp + ".ndat";
      page += "\">NEXT</a></div>";
      page += "<br />";
      page += "<br />";
      page += kHr;
      std::ostringstream rest;
      for (size_t j = i + 1; j < entries.size(); ++j) WriteMergedEntry(rest, entries[j]);
      if (!rest || !platform::WriteFileAtomically(r.ndatPath, rest.str())) {
        r.error = "ページの続きを書き込めません: " + r.ndatPath;
        return r;
      }
      break;
    }
    page += kPageItemEndMarker;
    page += kHr;
    first = false;
  }
  if (page.ends_with(kHr)) page.resize(page.size() - kHr.size());

  // The sound to play: the first playable one of the page, or from the
  // grouped lists only one of the first entry.
  if (!s.incremental && s.soundAutoPlay && soundPos != std::string::npos) {
    const size_t firstEnd = page.find(kPageItemEndMarker);
    if (!s.flatListShown && firstEnd != std::string::npos && firstEnd < soundPos) soundPos = std::string::npos;
    const size_t open = soundPos == std::string::npos ? soundPos : page.find('"', soundPos);
    const size_t close = open == std::string::npos ? open : page.find('"', open + 1);
    if (close != std::string::npos) {
      std::string target = page.substr(open + 1, close - open - 1);
      if (target.starts_with("../temp/")) {
        target.erase(0, 1);  // the same file, seen from the preference folder
        const std::optional<MediaRef> ref = ParseTempMediaLink(target);
        if (soundDic && ref) {
          try {
            soundDic->MakeLinkedFile(tempFolder_, *ref);
          } catch (...) {
            // No file: the player stays silent.
          }
        }
      }
      r.soundTarget = std::move(target);
    }
  }

  if (s.searchWordColoring) {
    // Each different word once, in the search's order (a repeat would nest
    // its colour in the earlier one's, once a repeat), and no more of them
    // than a search takes.
    const std::string colour = Html(s.wordColor);
    std::vector<std::string> words;
    words.reserve(std::min(s.searchWords.size(), kMaxSearchWords));
    for (const std::u16string& word : s.searchWords) words.push_back(WideToUtf8(word));
    HighlightSearchWordList(words, kMaxSearchWords, colour.c_str(), page);
  }

  const bool oneEntryOneSub = entries.size() == 1 && entries[0].subKeys.size() == 1;
  if (oneEntryOneSub && entries[0].subKeys[0] != 0) {
    for (int i = 0; i < 100; ++i) page += "<br />";
  }
  page += kLinkSheet;
  page += "</body></html>";

  if (!platform::WriteFileAtomically(r.pagePath, page)) {
    r.error = "ページを書き込めません: " + r.pagePath;
    return r;
  }
  r.written = true;
  r.withReference = oneEntryOneSub;

  // The pictures the page links to, made by their dictionaries now; sounds,
  // videos and pages wait for their link to be followed.
  std::vector<std::string> links;
  CollectTempMediaLinks(page, links);
  for (const std::string& link : links) {
    const std::optional<MediaRef> ref = ParseTempMediaLink(link);
    CVRDictionary* dic = ref ? FindDictionaryByCode(registry_, ref->code) : nullptr;
    if (!dic) continue;
    try {
      dic->MakeLinkedFile(tempFolder_, *ref);
    } catch (...) {
      // The picture shows as missing.
    }
  }

  std::string caption;
  UnescapeCaptionText(pageTitle, caption);
  r.caption = Utf8ToWide(caption);
  return r;
}

namespace {

// The head and the start of the body of a page of the window's own (a page
// that stands in for entries); title: plain text.
std::string MessagePageStart(const PageComposerSettings& s, const std::u16string& title = {}) {
  std::string page = "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"UTF-8\" />";
  if (!title.empty()) {
    page += "<title>";
    AppendEscapedHtml(WideToUtf8(title), page);
    page += "</title>";
  }
  page += "<style type=\"text/css\"> body { background-color: " + Html(s.backgroundColor) + "; font-family: \"";
  page += FontFamily(s);
  page += "\"; font-size: " + std::to_string(s.bodyFontSize) + "pt; margin: 2em 1em; }";
  page += " .hint { color: #666666; font-size: 90%; } </style></head><body>";
  return page;
}

}  // namespace

std::string NoHitsPageHtml(const std::u16string& query, const PageComposerSettings& s) {
  std::string page = MessagePageStart(s, NoHitsCaption(query));
  page += "<p>「";
  AppendEscapedHtml(WideToUtf8(query), page);
  page += "」に一致する項目は見つかりませんでした。</p>";
  page += "<p class=\"hint\">検索の種類（前方一致・後方一致・キーワード・全文）や完全一致の指定、"
          "検索する辞書を変えてみてください。</p>";
  page += "</body></html>";
  return page;
}

std::u16string NoHitsCaption(const std::u16string& query) { return u"該当なし：" + query; }

std::u16string DictionaryGoneCaption(const std::vector<GoneDictionaryNote>& gone) {
  if (gone.empty() || gone[0].title.empty()) return u"削除された辞書";
  return (gone[0].removed ? u"削除：" : u"使用不可：") + Utf8ToWide(gone[0].title);
}

std::string DictionaryGonePageHtml(const std::vector<GoneDictionaryNote>& gone, const PageComposerSettings& s) {
  std::string page = MessagePageStart(s, DictionaryGoneCaption(gone));
  bool removed = false, unusable = false;
  for (const GoneDictionaryNote& note : gone) {
    if (note.title.empty()) {
      page += "<p>この項目の辞書は削除されたため、表示できません。</p>";
    } else {
      page += "<p>辞書「";
      AppendEscapedHtml(note.title, page);
      page += note.removed ? "」は削除されたため、この項目は表示できません。</p>"
                           : "」は現在使用できないため、この項目は表示できません。</p>";
    }
    (note.removed ? removed : unusable) = true;
  }
  if (removed) page += "<p class=\"hint\">Vocashelfで辞書を登録し直すと、再び表示できます。</p>";
  if (unusable)
    page += "<p class=\"hint\">Vocashelfでインデックスを作成中か、辞書を開けませんでした。"
            "インデックスが作成されると、再び表示できます。</p>";
  page += "</body></html>";
  return page;
}
