#include "readers/formats/royalfj/royalfj.h"

#include <string>
#include <string_view>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/japanese.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/markup_safety.h"

namespace {

std::string DivMapPath(const std::string& dataDir) { return platform::JoinPath(dataDir, "divmap.dat"); }

// The head page's headword cell: from its opening marker to the first
// closing marker after it.
constexpr std::string_view kHeadwordOpen = "<span class=\"midasi\">";
constexpr std::string_view kHeadwordClose = "</span></td>";

// A phrase text (Shift-JIS with character references) as UTF-8: the runs
// between references converted from Shift-JIS, each reference decoded, an
// "&" that begins none dropped.
void PhraseTextToUtf8(const std::string& text, std::string& out) {
  out.clear();
  std::string run, piece;
  auto flush = [&] {
    if (run.empty()) return;
    CodePageToUtf8(run, piece, Cp932);
    out += piece;
    run.clear();
  };
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsSjisLeadByte(c) && i + 1 < n && IsSjisTrailByte(static_cast<unsigned char>(text[i + 1]))) {
      run.append(text, i, 2);
      i += 2;
    } else if (c == '&') {
      flush();
      // text is zero-terminated at its end, so the reference's ";" is
      // looked for within the record's bytes only.
      const size_t taken = DecodeCharacterReference(text.c_str() + i, piece);
      out += piece;
      i += taken > 0 ? taken : 1;
    } else {
      run += static_cast<char>(c);
      ++i;
    }
  }
  flush();
}

}  // namespace

bool royalfj::IsPlainPageName(std::string_view name) {
  if (name.size() != kRoyalFJPageNameSize) return false;
  for (char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool royalfj::IsVerbId(std::string_view id) {
  if (id.size() != 5) return false;
  for (char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

CVRRoyalFJ::CVRRoyalFJ(const std::string& displayName, const std::string& contentsFolder_,
                       const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir), contentsFolder(contentsFolder_),
      contentsFolderUtf8(contentsFolder_), semPath_(platform::JoinPath(dataDir, "sem")) {
  navigationMode = kNavigateByNumber;
  std::string bytes;
  // The index run's own file, under this very name: nothing to resolve.
  if (!platform::ReadWholeFile(DivMapPath(dataDir), bytes)) return;
  // Whole records only; a later record of the same number replaces the name.
  const ByteView view(bytes);
  for (size_t at = 0; view.Fits(at, kRoyalFJDivMapRecordSize); at += kRoyalFJDivMapRecordSize) {
    const uint32_t number = LoadU32LE(view.data() + at);  // item number
    pageNames[number] = bytes.substr(at + 4, kRoyalFJPageNameSize);  // page name, zeros kept
  }
  IndexPageNames();
}

CVRRoyalFJ::~CVRRoyalFJ() = default;

void CVRRoyalFJ::IndexPageNames() {
  pageNumbers.clear();
  // Ascending item numbers: the first one a name meets is its lowest.
  for (const auto& [number, name] : pageNames) pageNumbers.emplace(name, number);
}

const std::string* CVRRoyalFJ::SafePageName(uint32_t item) const {
  const auto found = pageNames.find(item);
  if (found == pageNames.end() || !royalfj::IsPlainPageName(found->second)) return nullptr;
  return &found->second;
}

bool CVRRoyalFJ::FindPage(std::string_view pageName, uint32_t* item) const {
  const auto found = pageNumbers.find(pageName);
  if (found == pageNumbers.end()) return false;
  *item = found->second;
  return true;
}

std::string CVRRoyalFJ::ItemPagePath(const std::string& pageName, std::string_view suffix) const {
  std::string path = platform::JoinPath(contentsFolder, "itemPages");
  path += '/';
  path += pageName[0];
  path += '/';
  path += pageName;
  path += suffix;
  path += ".htm";
  return path;
}

const platform::File& CVRRoyalFJ::Sem() const { return sem_.Get(semPath_, true); }

bool CVRRoyalFJ::ReadPhraseRecord(uint32_t pseudoId, std::string& pageName, std::string* phraseText) const {
  if (pseudoId < kRoyalFJPhraseBase) return false;
  const platform::File& sem = Sem();
  if (!sem.IsOpen()) return false;
  const uint64_t at = pseudoId - kRoyalFJPhraseBase;
  // The record: 7 bytes of page name, a length byte n, n bytes of text.
  if (!phraseText) {
    char head[kRoyalFJPageNameSize];
    if (!sem.ReadExactAt(at, head, sizeof head)) return false;
    pageName.assign(head, sizeof head);
    return true;
  }
  // With its text, in one read as far as the file went when it was looked
  // at (a record is at most 263 bytes): the head and the text were two.
  char record[kRoyalFJPageNameSize + 1 + 255];
  const size_t got = sem_.ReadUpToAt(at, record, sizeof record);
  if (got < kRoyalFJPageNameSize + 1) return false;
  pageName.assign(record, kRoyalFJPageNameSize);
  const size_t n = static_cast<unsigned char>(record[kRoyalFJPageNameSize]);
  if (got < kRoyalFJPageNameSize + 1 + n) return false;
  phraseText->assign(record + kRoyalFJPageNameSize + 1, n);
  return true;
}

void CVRRoyalFJ::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  out = "Error";
  if (itemId >= kRoyalFJPhraseBase) {
    std::string pageName, text;
    if (!ReadPhraseRecord(itemId, pageName, &text)) return;
    PhraseTextToUtf8(text, out);
    return;
  }
  const std::string* name = SafePageName(itemId);
  if (!name) return;
  std::string page;
  if (!platform::ReadFile(ItemPagePath(*name, "_head"), page)) return;
  const size_t open = page.find(kHeadwordOpen);
  if (open == std::string::npos) return;
  const size_t from = open + kHeadwordOpen.size();
  const size_t close = page.find(kHeadwordClose, from);
  if (close == std::string::npos) return;
  DecodeCharacterReferences(page.substr(from, close - from), out);
}

bool CVRRoyalFJ::ResolveLink(const char* locator, uint32_t* itemId) {
  if (locator == nullptr) return false;
  uint32_t found = 0;
  // A page name's bytes come as they are; any other byte of the jump's
  // target as its "%XX" (and so matches no page).
  if (!FindPage(DecodeEntryLinkLocator(locator), &found)) return false;
  if (itemId) *itemId = found;
  return true;
}

bool CVRRoyalFJ::StepItem(uint32_t itemId, bool backward, uint32_t* out) {
  uint32_t from = itemId;
  if (itemId >= kRoyalFJPhraseBase) {
    std::string pageName;
    if (!ReadPhraseRecord(itemId, pageName, nullptr)) return false;
    // The name up to its first zero byte (a short name is padded with them).
    pageName.resize(std::string_view(pageName.c_str()).size());
    if (!FindPage(pageName, &from)) return false;
  }
  return CVRDictionary::StepItem(from, backward, out);
}
