#include "readers/eb/britannica2010.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/markup.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "platform/path.h"
#include "readers/base/escape_charset.h"
#include "readers/base/escape_html.h"
#include "readers/base/escape_text.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

namespace {

constexpr std::string_view kLineBreak = "<br />";

// ---- text ----

// Text of the article: a Shift-JIS pair where a lead byte meets a trail
// byte, every other byte one character of code page 1252. The three
// characters that HTML reserves are written as references, as in every
// rendered text, so that no data becomes markup; "&" stays, and with it
// the references the articles carry.
void AppendCharacter(char32_t c, bool escape, std::string& out) {
  if (const std::string_view reference = TextReference(c); escape && !reference.empty()) {
    out += reference;
  } else {
    AppendCodePointUtf8(c, out);
  }
}

void AppendArticleText(ByteView run, bool escape, std::string& out) {
  const uint8_t* p = run.data();
  const uint8_t* const end = p + run.size();
  while (p < end) {
    char32_t c;
    if (end - p >= 2 && IsSjisLeadByte(p[0]) && IsSjisTrailByte(p[1])) {
      c = ShiftJisPairToUtf16(p[0], p[1]);
      p += 2;
    } else {
      c = SingleByteToUtf16(*p, false);
      ++p;
    }
    AppendCharacter(c, escape, out);
  }
}

// The tag's characters in UTF-8, read by the text rule.
std::string TagUtf8(std::string_view tag) {
  std::string out;
  AppendArticleText(ByteView(tag), false, out);
  return out;
}

bool EndsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

// A value of the data that names a file or folder below the media folder:
// one plain name, which no browser reads as a way out of it.
bool IsPlainMediaName(std::string_view name) {
  return name.find('/') == std::string_view::npos && !MayLeaveFolder(name);
}

// The file as it lies on disk (the set may be a copy of a disc, its names in
// another letter case), or nothing.
std::optional<std::string> ExistingFile(const std::string& path) {
  std::optional<std::string> found = platform::ResolvePath(path);
  if (found && !platform::IsRegularFile(*found)) found.reset();
  return found;
}

// A path to link whether or not its file exists: resolved where it can be,
// else its folder resolved and the name as given.
std::string LinkablePath(const std::string& path) {
  if (std::optional<std::string> found = platform::ResolvePath(path)) return *found;
  return platform::JoinPath(platform::ResolvedOrSame(platform::FolderOf(path)), platform::FileNameOf(path));
}

// ---- the frame ----

class ArticleFrame;
// A row's behaviour beyond writing its text.
using TagAction = void (*)(ArticleFrame& frame, std::string_view tag);

enum class TagTest : uint8_t {
  kExact,   // the tag text equals the literal
  kStarts,  // the tag text begins with the literal (or with orLiteral)
};

struct TagRow {
  TagTest test;
  std::string_view literal;
  std::string_view writes = {};  // written as it stands, before the action
  TagAction action = nullptr;
  std::string_view orLiteral = {};
};

bool Matches(const TagRow& row, std::string_view tag) {
  if (row.test == TagTest::kExact) return tag == row.literal;
  return tag.starts_with(row.literal) || (!row.orLiteral.empty() && tag.starts_with(row.orLiteral));
}

class ArticleFrame {
 public:
  ArticleFrame(CDictionary& book, std::string_view setFolder, ByteView text, int lineHeight, std::string& html)
      : book_(book),
        setFolder_(setFolder),
        cursor_(text, SmallCapsReading::kCodeOnly),
        lineHeight_(lineHeight),
        html_(html),
        titleStart_(html.size()) {}

  void Run();

  // -- what the rows do --

  std::string& html() { return html_; }
  // A tag of the data copied into the page: formatting and structure tags
  // as written, their attributes as the allow-list keeps them. Any other
  // tag is left out: an XML element of the article shows nothing in a
  // browser anyway, and no element of the data may load or run something.
  void WriteTagText(std::string_view tag) { AppendAllowedTag(TagUtf8(tag), html_); }
  void MarkTitleStart() { titleStart_ = html_.size(); }
  void CutTitle() {
    if (titleStart_ < html_.size()) CutPage(titleStart_);
  }
  void EndPage() { pageEnded_ = true; }
  // Exactly one paragraph open in the whole page text.
  bool ParagraphOpen() { return paragraphs_.Check(html_) == kElementOneCloseMissing; }
  void SetCrossReferences(bool on) { crossReferences_ = on; }
  bool InCrossReferences() const { return crossReferences_; }
  void ArmAsset() { asset_ = true; }
  bool TakeAsset() { return std::exchange(asset_, false); }
  // Reading resumes after the next tag that begins with endTag; the page
  // ends when none follows.
  void SkipPast(std::string_view endTag);
  // The set's file of a path below "Media/" (parts joined with "/").
  std::string MediaPath(std::initializer_list<std::string_view> parts) const;
  void OpenWebLink(std::string url) {
    webLinkUrl_ = std::move(url);
    webLinkLabel_ = html_.size();
  }
  void CloseWebLink();

 private:
  void CutPage(size_t size) {
    html_.resize(size);
    paragraphs_.Cut(size);
    boldRuns_.Cut(size);
  }
  void Escape(const EscapeItem& item);
  void ExternalCharacter(const EscapeItem& item);
  void Tag();
  bool SeekTag(std::string_view& tag);
  void FindArticle();
  void Dispatch(std::string_view tag);

  CDictionary& book_;
  std::string_view setFolder_;
  EscapeTextCursor cursor_;
  int lineHeight_;
  std::string& html_;

  bool firstKeyword_ = true;
  bool articleStart_ = true;
  size_t titleStart_;
  bool crossReferences_ = false;
  bool asset_ = true;
  bool pageEnded_ = false;
  // What CheckElementBalance says of the page text's paragraphs and bold
  // runs, counted as the page grows.
  ElementBalanceTally paragraphs_{"<p>", "</p>"};
  ElementBalanceTally boldRuns_{"<b>", "</b>"};
  // An open web link: its address, and where its label begins in the page.
  std::string webLinkUrl_;
  std::optional<size_t> webLinkLabel_;
};

// ---- the rows ----

void TagText(ArticleFrame& f, std::string_view tag) { f.WriteTagText(tag); }
void TitleStart(ArticleFrame& f, std::string_view) { f.MarkTitleStart(); }
void TitleEnd(ArticleFrame& f, std::string_view) { f.CutTitle(); }
void PageEnd(ArticleFrame& f, std::string_view) { f.EndPage(); }

// A variant of type "s" goes with its content; the others share one
// paragraph, a line each.
void TitleVariant(ArticleFrame& f, std::string_view tag) {
  if (tag.find("variantType=\"s\"") != std::string_view::npos) {
    f.SkipPast("</titleVariant>");
    return;
  }
  if (!f.ParagraphOpen()) f.html() += "<p>";
}

// A life block is a paragraph of its own: the open one is closed first.
void Life(ArticleFrame& f, std::string_view) {
  if (f.ParagraphOpen()) f.html() += "</p>";
  f.html() += "<p>";
}

void Body(ArticleFrame& f, std::string_view) {
  if (f.ParagraphOpen()) f.html() += "</p>";
}

void CrossReferencesOpen(ArticleFrame& f, std::string_view) { f.SetCrossReferences(true); }
void CrossReferencesClose(ArticleFrame& f, std::string_view) { f.SetCrossReferences(false); }
void CrossReference(ArticleFrame& f, std::string_view) {
  if (f.InCrossReferences()) f.html() += "→";
}
void CrossReferenceEnd(ArticleFrame& f, std::string_view) {
  if (f.InCrossReferences()) f.html() += kLineBreak;
}

void Asset(ArticleFrame& f, std::string_view) { f.ArmAsset(); }

// A photograph, a sound, or a movie shown by its still picture and linked
// beside it; the rendition's content is skipped.
void Rendition(ArticleFrame& f, std::string_view rawTag) {
  std::string& html = f.html();
  if (f.TakeAsset() && !EndsWith(html, kLineBreak)) html += kLineBreak;
  const std::string tag = TagUtf8(rawTag);
  std::string name, type;
  if (!GetAttributeValue(tag, "filename", name, '"')) {
    html += "[filename not found!!]";
    f.SkipPast("</rendition>");
    return;
  }
  GetAttributeValue(tag, "type", type, '"');
  if (!IsPlainMediaName(name) || !IsPlainMediaName(type)) {
    html += "[image file not found!!]";
    f.SkipPast("</rendition>");
    return;
  }
  // The suffixes are compared in their exact letter case.
  const bool movie = EndsWith(name, ".mov");
  if (movie) name.replace(name.size() - 4, 4, ".jpg");
  const std::string path = f.MediaPath({type, name});
  std::string scratch;
  if (const std::optional<std::string> file = ExistingFile(path)) {
    if (EndsWith(name, ".wav")) {
      AppendSoundLinkUtf8(InstalledFileUrl(*file), scratch, nullptr);
    } else {
      AppendImageTagUtf8(InstalledFileUrl(*file), scratch);
    }
    html += scratch;
  } else {
    html += "[image file not found!!]";
  }
  if (movie) {
    // The movie beside its still, whether or not that was found.
    std::string moviePath = path;
    moviePath.replace(moviePath.size() - 4, 4, ".mpg");
    html += kLineBreak;
    AppendSoundLinkUtf8(InstalledFileUrl(LinkablePath(moviePath)), scratch, "[動画]");
    html += scratch;
  }
  f.SkipPast("</rendition>");
}

void ImageMap(ArticleFrame& f, std::string_view) { f.SkipPast("</imagemap>"); }

void WebLink(ArticleFrame& f, std::string_view rawTag) {
  std::string url;
  GetAttributeValue(TagUtf8(rawTag), "href", url, '"');
  f.html() += "<li>[WEB] ";
  f.OpenWebLink(std::move(url));
}

void WebLinkEnd(ArticleFrame& f, std::string_view) { f.CloseWebLink(); }

// The picture of a letter or a formula, by its id, from "Media/full".
void LetterPicture(ArticleFrame& f, std::string_view rawTag) {
  std::string id;
  std::optional<std::string> file;
  if (GetAttributeValue(TagUtf8(rawTag), "id", id, '"') && IsPlainMediaName(id)) {
    file = ExistingFile(f.MediaPath({"full", id + ".gif"}));
  }
  if (!file) {
    f.html() += "[?]";
    return;
  }
  std::string scratch;
  AppendImageTagUtf8(InstalledFileUrl(*file), scratch);
  f.html() += scratch;
}

using enum TagTest;

// The article body, in the order its tests are tried.
constexpr TagRow kArticleTags[] = {
    {kExact, "<title>", {}, TitleStart},
    {kExact, "</title>", {}, TitleEnd},
    {kExact, "<gov>"},
    {kExact, "</gov>"},
    {kExact, "<parenthesis>"},
    {kExact, "</parenthesis>"},
    {kExact, "<formula>"},
    {kExact, "</formula>"},
    {kExact, "<vendor>"},
    {kExact, "</vendor>"},
    {kExact, "<subtitle>", "・"},
    {kExact, "</subtitle>"},
    {kExact, "<b>", {}, TagText},
    {kExact, "</b>", {}, TagText},
    {kExact, "<i>", {}, TagText},
    {kExact, "</i>", {}, TagText},
    {kExact, "<sup>", {}, TagText},
    {kExact, "</sup>", {}, TagText},
    {kExact, "<sub>", {}, TagText},
    {kExact, "</sub>", {}, TagText},
    {kExact, "<p>", {}, TagText},
    {kExact, "</p>", {}, TagText},
    {kStarts, "<p ", {}, TagText},
    {kExact, "</font>", {}, TagText},
    {kStarts, "<font ", {}, TagText},
    {kExact, "<br>"},
    {kExact, "</br>", kLineBreak},
    {kExact, "<table>", {}, TagText},
    {kExact, "</table>", {}, TagText},
    {kStarts, "<table ", {}, TagText},
    {kExact, "<td>", {}, TagText},
    {kExact, "</td>", {}, TagText},
    {kExact, "<tr>", {}, TagText},
    {kExact, "</tr>", {}, TagText},
    {kStarts, "<tr ", {}, TagText, "<td "},
    {kStarts, "<titleVariant", {}, TitleVariant},
    {kExact, "</titleVariant>", kLineBreak},
    {kExact, "<life>", {}, Life},
    {kExact, "</life>", "</p>"},
    {kExact, "<lifeLabel>"},
    {kExact, "</lifeLabel>"},
    {kExact, "<birth>", "[生] "},
    {kExact, "</birth>", kLineBreak},
    {kExact, "<death>", "[没] "},
    {kExact, "</death>"},
    {kExact, "<body>", {}, Body},
    {kExact, "</body>"},
    {kStarts, "<xrefs", "<p>", CrossReferencesOpen},
    {kExact, "</xrefs>", "</p>", CrossReferencesClose},
    {kStarts, "<xref ", {}, CrossReference},
    {kExact, "</xref>", {}, CrossReferenceEnd},
    {kExact, "</article>", {}, PageEnd},
};
static_assert(std::size(kArticleTags) == 52);

// Media, web links, letters and formulas, references, browse menus and
// lists, tried after the article body's tags.
constexpr TagRow kMediaTags[] = {
    {kExact, "<media>"},
    {kExact, "</media>"},
    {kExact, "<assembly>", "<div>"},
    {kExact, "</assembly>", "</div>"},
    {kExact, "<asset>", {}, Asset},
    {kExact, "</asset>"},
    {kExact, "<credit>", kLineBreak},
    {kExact, "</credit>"},
    {kExact, "<comment>", kLineBreak},
    {kExact, "</comment>"},
    {kStarts, "<rendition", {}, Rendition},
    {kExact, "<caption>", kLineBreak},
    {kExact, "</caption>"},
    {kStarts, "<imagemap ", {}, ImageMap},
    {kExact, "<weblinkData>", "<ul>"},
    {kExact, "</weblinkData>", "</ul>"},
    {kStarts, "<weblink ", {}, WebLink},
    {kExact, "</weblink>", {}, WebLinkEnd},
    {kStarts, "<letter ", {}, LetterPicture, "<math "},
    {kExact, "</letter>"},
    {kExact, "</math>"},
    {kExact, "<internalRef>", "<ul>"},
    {kExact, "</internalRef>", "</ul>"},
    {kExact, "<browseMenuLink>", "<li>"},
    {kExact, "</browseMenuLink>", "</li>"},
    {kExact, "<browseMenuRef>"},
    {kExact, "</browseMenuRef>", kLineBreak},
    {kStarts, "<browseMenuData", "<p>"},
    {kExact, "</browseMenuData>", "</p>", PageEnd},
    {kExact, "<item1>", "<ul>"},
    {kExact, "</item1>", "</ul>"},
    {kStarts, "<nvpair", "<li>"},
    {kExact, "</nvpair>", "</li>"},
    {kExact, "<name>"},
    {kExact, "</name>"},
    {kStarts, "<articleRef"},
    {kExact, "</articleRef>"},
    {kExact, "<value>", "　"},
    {kExact, "</value>"},
    {kExact, "<timelineLink>"},
    {kExact, "</timelineLink>"},
    {kStarts, "<timelineRef"},
    {kExact, "</timelineRef>"},
    {kExact, "<articleLink>"},
    {kExact, "</articleLink>"},
};
static_assert(std::size(kMediaTags) == 45);

constexpr std::span<const TagRow> kTagTables[] = {kArticleTags, kMediaTags};

// ---- the frame's walk ----

void ArticleFrame::Run() {
  EscapeItem item;
  while (!pageEnded_) {
    if (const ByteView run = cursor_.TakeTextRun(); !run.empty()) {
      AppendArticleText(run, true, html_);
      continue;
    }
    // ESC_END, the end of the text, or an escape cut short by it.
    if (!cursor_.Next(item, false)) break;
    Escape(item);
  }
}

void ArticleFrame::Escape(const EscapeItem& item) {
  const uint8_t* ops = item.operands.data();
  switch (item.code) {
    case ESC_KEYWORD_IN:
      // Only the entry's first keyword is bold.
      if (std::exchange(firstKeyword_, false)) html_ += "<b>";
      break;
    case ESC_KEYWORD_OUT:
      if (boldRuns_.Check(html_) == kElementOneCloseMissing) html_ += "</b>";
      break;
    case ESC_GAIJI_NARROW:
    case ESC_GAIJI_WIDE:
      ExternalCharacter(item);
      break;
    case ESC_LINK_IN:
      book_.MakeLinkHtml(cursor_.rest(), html_);
      break;
    case ESC_LINK_OUT:
      html_ += "</a>";
      break;
    case ESC_UTF16:
      if (ops[0] | ops[1]) AppendCharacter(static_cast<char32_t>(ops[0] | ops[1] << 8), true, html_);
      break;
    case ESC_UCS4: {
      const uint32_t c = ops[0] | ops[1] << 8 | ops[2] << 16 | static_cast<uint32_t>(ops[3]) << 24;
      if (c != 0) AppendCharacter(c, true, html_);
      break;
    }
    case ESC_SMALLCAPS_IN:
      Tag();
      break;
    default:
      // Every other escape, ESC_SMALLCAPS_OUT among them, writes nothing;
      // the cursor has passed over its operands.
      break;
  }
}

// An external character: its replacement text, else the picture the
// manager extracted into the book's picture folder, else "*".
void ArticleFrame::ExternalCharacter(const EscapeItem& item) {
  std::string name;
  const char* folder = ExternalCharacterPictureFolder(book_, item, html_, name);
  if (!folder) return;
  const bool narrow = item.code == ESC_GAIJI_NARROW;
  // Width and height as the byte values they were computed in.
  const auto width = static_cast<uint8_t>(narrow ? lineHeight_ / 2 : lineHeight_);
  const auto height = static_cast<uint8_t>(lineHeight_ - 5);
  html_ += "<img src=\"";
  AppendEscapedData(platform::JoinPath(folder, name), html_);
  html_ +=
      "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" align=\"top\" alt=\"*\" />";
}

void ArticleFrame::Tag() {
  if (std::exchange(articleStart_, false)) {
    FindArticle();
    return;
  }
  Dispatch(cursor_.TakeTextRun().AsString());
}

// Moves on to the next tag, passing over text and escapes; tag receives
// its text, which the cursor has not taken yet. False, and the page ends,
// when no tag follows.
bool ArticleFrame::SeekTag(std::string_view& tag) {
  EscapeItem item;
  do {
    cursor_.TakeTextRun();
    if (!cursor_.Next(item, false)) {
      pageEnded_ = true;
      return false;
    }
  } while (item.code != ESC_SMALLCAPS_IN);
  EscapeTextCursor ahead = cursor_;
  tag = ahead.TakeTextRun().AsString();
  return true;
}

// The first tag starts the search for the article itself: what stands
// between it and the "<article>" tag is never shown. A browse-menu page has
// no article tag; its data tag is rendered as the page.
void ArticleFrame::FindArticle() {
  std::string_view tag;
  while (SeekTag(tag)) {
    if (tag == "<article>") {
      cursor_.TakeTextRun();  // on to its closing escape
      return;
    }
    if (tag.starts_with("<browseMenuData ")) {
      Dispatch(cursor_.TakeTextRun().AsString());
      return;
    }
  }
}

void ArticleFrame::SkipPast(std::string_view endTag) {
  std::string_view tag;
  while (SeekTag(tag)) {
    cursor_.TakeTextRun();
    if (tag.starts_with(endTag)) return;
  }
}

void ArticleFrame::Dispatch(std::string_view tag) {
  for (std::span<const TagRow> table : kTagTables) {
    for (const TagRow& row : table) {
      if (!Matches(row, tag)) continue;
      html_ += row.writes;
      if (row.action) row.action(*this, tag);
      return;
    }
  }
  // A tag nobody knows reaches the page as markup, filtered as every copied
  // tag is.
  WriteTagText(tag);
}

std::string ArticleFrame::MediaPath(std::initializer_list<std::string_view> parts) const {
  std::string path = platform::JoinPath(setFolder_, "Media");
  for (std::string_view part : parts) {
    if (!part.empty()) path = platform::JoinPath(path, part);
  }
  return path;
}

// The label written since the link opened becomes the text of the one web
// link form every page uses (http and https only).
void ArticleFrame::CloseWebLink() {
  if (!webLinkLabel_ || *webLinkLabel_ > html_.size()) {
    webLinkLabel_.reset();
    html_ += "</a></li>";
    return;
  }
  const std::string label = html_.substr(*webLinkLabel_);
  CutPage(*webLinkLabel_);
  webLinkLabel_.reset();
  AppendWebLink(webLinkUrl_, label, html_);
  html_ += "</li>";
}

}  // namespace

void RenderBritannica2010Article(CDictionary& book, std::string_view setFolder, ByteView text, int lineHeight,
                                 std::string& html) {
  ArticleFrame(book, setFolder, text, lineHeight, html).Run();
}

CBritanica2010::CBritanica2010(const std::string& displayName, const std::string& code, uint32_t id,
                               const std::string& dataDir)
    : CEPWING(displayName, code, id, dataDir) {
  // The characters between 1F E2 and 1F E3 are the tags of the article.
  copySmallCapsRuns = false;
}

CBritanica2010::~CBritanica2010() = default;

std::string CBritanica2010::SetFolder() const { return platform::FolderOf(textFilePath); }

void CBritanica2010::GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool, int lineHeight,
                             std::string& aux, std::string& html) {
  std::vector<char> article(kBritannica2010ArticleBytes);
  {
    // The anchors apply to this one reading.
    if (&itemIds != &KeptItemIds) KeptItemIds = itemIds;
    struct ClearOnExit {
      std::vector<uint32_t>& ids;
      ~ClearOnExit() { ids.clear(); }
    } clear{KeptItemIds};
    ReadEntryText(entryKey, article.data(), kBritannica2010ArticleBytes);
  }
  RenderBritannica2010Article(*this, SetFolder(), ByteView(article.data(), article.size()), lineHeight, html);
  aux.clear();
  ExtractHeadingText(html, aux);
  AppendCopyrightFooter(displayName, html);
}
