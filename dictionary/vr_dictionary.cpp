#include "dictionary/vr_dictionary.h"

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "common/encoding.h"
#include "common/markup.h"
#include "dictionary/headword_sink.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "platform/atomic_file.h"
#include "platform/path.h"

CVRDictionary::CVRDictionary() = default;

CVRDictionary::CVRDictionary(const std::string& displayName_, const std::string& code_,
                             uint32_t id_, const std::string& dataDir_)
    : dataDir(dataDir_), displayName(displayName_), code(code_), id(id_) {}

CVRDictionary::~CVRDictionary() = default;

bool CVRDictionary::GetRawHeadWord(uint32_t, char*, size_t) { return false; }

void CVRDictionary::GetUTF8HeadWord(uint32_t, std::string& out) {
  out.clear();
}

void CVRDictionary::ReadHeadword(uint32_t itemId, const std::string&, HeadwordSink& sink) {
  std::string text;
  GetUTF8HeadWord(itemId, text);
  ReadUtf8Headword(text, sink);
}

bool CVRDictionary::MakeIndex(IndexSink&, const IndexMakeOptions&) { return true; }
std::string CVRDictionary::IndexFailureReason() const { return {}; }
IndexShortfall CVRDictionary::GetIndexShortfall() const { return {}; }

bool CVRDictionary::SupportsForwardIndex() { return true; }
bool CVRDictionary::SupportsBackwardIndex() { return true; }
bool CVRDictionary::SupportsKeywordIndex() { return false; }
bool CVRDictionary::HasMenu() { return false; }

void CVRDictionary::GetHTML(uint32_t, const std::vector<uint32_t>&, bool, int, std::string&,
                            std::string& html) {
  html += "<p>CVRDictionary::GetHTML()</p>";
}

bool CVRDictionary::MakeLinkedFile(const std::string& tempFolder, const MediaRef& ref) {
  if (ref.code != code || !IsSafeMediaRef(ref)) return false;
  const std::string path = platform::JoinPath(tempFolder, TempMediaName(ref));
  if (!IsInTempMediaFolder(path)) return false;
  // Made once: whatever stands at the path (a file, a folder, a link to
  // anywhere) is never replaced.
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
    return !ec;
  }
  std::optional<std::string> bytes;
  try {
    bytes = ReadMediaBytes(ref);
  } catch (...) {
    return false;  // a damaged dictionary makes no file
  }
  return bytes && platform::WriteFileAtomically(path, *bytes);
}

bool CVRDictionary::MakeLinkedFile(const std::string& tempPath) {
  const std::optional<MediaRef> ref = ParseTempMediaName(platform::FileNameOf(tempPath));
  return ref && MakeLinkedFile(platform::FolderOf(tempPath), *ref);
}

std::optional<std::string> CVRDictionary::ReadMediaBytes(const MediaRef&) { return std::nullopt; }

bool CVRDictionary::MakesLinkedPage(const MediaRef&) const { return false; }

bool CVRDictionary::ResolvesLinksToTextPositions() const { return false; }

bool CVRDictionary::UsesGaijiPictures() const { return false; }

bool CVRDictionary::HasGaiji() const { return false; }

bool CVRDictionary::ExtractGaijiPictures(const std::string&) { return true; }

bool CVRDictionary::ResolveLink(const char*, uint32_t*) { return false; }

void CVRDictionary::GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) {
  if (entryKey) *entryKey = itemId;
  if (subPosition) *subPosition = 0;
}

void CVRDictionary::GetMenuItems(std::vector<VRSearchResultItem>&) {}

bool CVRDictionary::IsSearchedDirectly() const { return false; }

bool CVRDictionary::IsEditedByUser() const { return false; }

uint32_t CVRDictionary::SearchIndexKeys(const std::u16string&, char, bool,
                                        std::vector<VRSearchResultItem>& hits) {
  return static_cast<uint32_t>(hits.size());
}

uint32_t CVRDictionary::SearchPartial(const std::u16string&, char, bool,
                                      std::vector<VRSearchResultItem>& hits) {
  return static_cast<uint32_t>(hits.size());
}

uint32_t CVRDictionary::SearchFullText(const std::u16string&,
                                       std::vector<VRSearchResultItem>& hits) {
  return static_cast<uint32_t>(hits.size());
}

bool CVRDictionary::GetSearchKeys(uint32_t, char, std::vector<std::string>&) { return false; }

namespace {

// Tags that end a line of plain text. Matched on the exact bytes: "<br>" and
// upper-case forms are not line ends here.
constexpr std::string_view kLineEndTags[] = {"<br />", "</p>", "</div>", "</table>", "<img "};

// Markup to plain UTF-8: tags dropped (line-ending ones become "\n"),
// references dropped; text cut short inside a tag or reference ends there.
std::string HtmlToPlainUtf8(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  const size_t n = html.size();
  size_t i = 0;
  while (i < n) {
    // The text up to the next tag or reference, in one piece.
    const size_t at = FindEitherByte(html.data(), i, n, '<', '&');
    text.append(html.substr(i, at - i));
    if (at == n) break;
    i = at;
    if (html[i] == '<') {
      std::string_view rest = html.substr(i);
      for (std::string_view tag : kLineEndTags) {
        if (rest.starts_with(tag)) {
          text += '\n';
          break;
        }
      }
      size_t close = html.find('>', i);
      if (close == std::string_view::npos) break;
      i = close + 1;
    } else {
      size_t close = html.find(';', i);
      if (close == std::string_view::npos) break;
      i = close + 1;
    }
  }
  return text;
}

// Where the last end-of-body marker begins (npos when there is none): the
// marker is compared only where its first byte stands, not at every byte of
// the page as a plain search from the end compares it.
size_t LastEndOfBody(std::string_view page) {
  const size_t n = kEndOfBodyMarker.size();
  // Candidates begin in [0, end - n].
  for (size_t end = page.size(); end >= n;) {
    const void* hit = ::memrchr(page.data(), kEndOfBodyMarker[0], end - n + 1);
    if (hit == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - page.data());
    if (page.substr(at, n) == kEndOfBodyMarker) return at;
    end = at + n - 1;
  }
  return std::string_view::npos;
}

}  // namespace

void CVRDictionary::GetPlainText(uint32_t itemId, std::u16string& out) {
  std::vector<uint32_t> noSubPositions;
  std::string title;
  std::string html;
  html.reserve(10000);
  GetHTML(itemId, noSubPositions, false, 0, title, html);
  PagePlainText(html, out);
}

void CVRDictionary::PagePlainText(std::string_view page, std::u16string& out) {
  std::string_view body(page);
  size_t marker = LastEndOfBody(body);
  if (marker != std::string_view::npos) body = body.substr(0, marker);
  Utf8ToWide(HtmlToPlainUtf8(body), out);
}
