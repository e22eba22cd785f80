/*
 * Turns the bytes of an index file into a title and a list of member records of the kind
 * CNewSSReader::SetFiles takes. ReadEditionIndex screens the file, hands its bytes to
 * ParseEditionIndex, then sends each entry's name through EditionMemberPath. What comes back
 * becomes either a font path or, through EditionMember, a record with byte offsets. Nothing is
 * kept between calls.
 */
#include "readers/eb/logovista_probe.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/latin.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/eb/eb_types.h"

namespace {

constexpr size_t kTitleLengthOffset = 12;
constexpr size_t kTitleOffset = 13;
constexpr size_t kTitleField = 64;
constexpr size_t kCountOffset = 77;
constexpr size_t kNameField = 15;

}  // namespace

std::optional<EditionIndex> ParseEditionIndex(ByteView bytes) {
  // The size test comes first: every fixed offset read below, up to the count at 77, lies within
  // the 112 header bytes, so those optionals can be dereferenced unchecked.
  if (bytes.size() < kEditionIndexHeader || bytes.AsString().substr(0, 8) != "SSEDINFO") return std::nullopt;
  EditionIndex index;
  // Offset 12: the title length (unsigned); the title field at 13 is 64
  // bytes long, so a longer length still takes only the field.
  const size_t titleLength = std::min<size_t>(*bytes.U8(kTitleLengthOffset), kTitleField);
  index.title = std::string(bytes.Sub(kTitleOffset, titleLength)->AsString());
  // Offset 77: the entry count (unsigned); the 48-byte entries from 112.
  const size_t count = *bytes.U8(kCountOffset);
  // A count of 3 needs 112 + 3 * 48 = 256 bytes. Passing this makes each Sub in the loop succeed.
  // Under the 10240-byte cap of ReadEditionIndex, at most 211 entries fit.
  if (!bytes.Fits(kEditionIndexHeader, count * kEditionIndexEntry)) return std::nullopt;
  index.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const ByteView e = *bytes.Sub(kEditionIndexHeader + i * kEditionIndexEntry, kEditionIndexEntry);
    EditionIndexEntry entry;
    entry.marker = *e.U8(18);
    entry.id = *e.U8(19);
    entry.startPage = *e.U32BE(20);
    entry.endPage = *e.U32BE(24);
    // Byte 32: the name length; the name field at 33 is 15 bytes long.
    const size_t nameLength = std::min<size_t>(*e.U8(32), kNameField);
    entry.name = std::string(e.Sub(33, nameLength)->AsString());
    index.entries.push_back(std::move(entry));
  }
  return index;
}

std::optional<std::string> EditionMemberPath(const std::string& folder, const std::string& name) {
  std::string utf8;
  // The stored name may carry NUL padding, which is cut here; without a NUL, find gives npos and
  // substr keeps the whole name.
  CodePageToUtf8(name.substr(0, name.find('\0')), utf8, Cp932);
  // A "\" of a stored name separates folders as "/" does.
  const std::string relative = platform::ToSlashes(utf8);
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  size_t from = 0;
  while (from <= relative.size()) {
    // The last component has no slash after it, so npos becomes the length and the next from ends
    // the loop. For "a/../b" the second pass compares the two characters at 2 and refuses the
    // name.
    const size_t slash = std::min(relative.find('/', from), relative.size());
    if (relative.compare(from, slash - from, "..") == 0 && slash - from == 2) return std::nullopt;
    from = slash + 1;
  }
  const std::string path = folder + relative;
  return FindRegularFile(path).value_or(path);
}

NewSSFInfo EditionMember(const EditionIndexEntry& entry, bool markerGivesFE, std::string path) {
  NewSSFInfo member;
  member.id = markerGivesFE && entry.marker == 0xFF ? 0xFE : entry.id;
  // Offsets in 32-bit arithmetic, as the page reader keeps them.
  member.start = static_cast<int32_t>((entry.startPage - 1u) * kEbPageSize);
  // The end is exclusive: pages 3 to 5 give start 4096 and end 10240, three pages of 2048 bytes.
  member.end = static_cast<int32_t>(entry.endPage * kEbPageSize);
  member.path = std::move(path);
  return member;
}

bool ReadEditionIndex(const char* path, std::string& title, std::vector<NewSSFInfo>* members,
                      std::string* wideFontFile, std::string* narrowFontFile) {
  if (path == nullptr) return false;
  platform::File file;
  if (!file.Open(path)) return false;
  const int64_t size = file.Size();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxEditionIndexSize) return false;
  std::string name;
  ToUpperAscii(platform::FileNameOf(path).c_str(), name);
  if (name == "BRI2007.IDX" || name == "BRI2008.IDX" || name == "BRI2009.IDX") return false;
  std::string bytes;
  if (!file.ReadAll(bytes, kMaxEditionIndexSize)) return false;
  const std::optional<EditionIndex> index = ParseEditionIndex(ByteView(bytes));
  if (!index) return false;
  // Every check that can return false is behind this line, which is what leaves the outputs
  // untouched on failure.
  title = index->title;
  if (!members) return true;
  // The index's folder with its separator; empty when the path has none.
  const std::string_view whole(path);
  const size_t slash = whole.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view() : whole.substr(0, slash + 1));
  for (const EditionIndexEntry& entry : index->entries) {
    const std::optional<std::string> memberPath = EditionMemberPath(folder, entry.name);
    if (!memberPath) continue;
    // The stored id decides here, whatever the marker says. A font entry never joins members, even
    // when its file is missing or its output pointer is null.
    if (entry.id == kEditionWideFont || entry.id == kEditionNarrowFont) {
      std::string* font = entry.id == kEditionWideFont ? wideFontFile : narrowFontFile;
      if (font && FileExistsA(memberPath->c_str())) *font = *memberPath;
      continue;
    }
    members->push_back(EditionMember(entry, true, *memberPath));
  }
  return true;
}

bool ReadEditionIndex(const char* path, std::string& title) {
  return ReadEditionIndex(path, title, nullptr, nullptr, nullptr);
}
