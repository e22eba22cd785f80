#include <algorithm>
#include <optional>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "common/latin.h"
#include "common/string_utils.h"
#include "index/index_progress.h"
#include "index/index_sink.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/base/index_words.h"
#include "readers/formats/edic2/edic2_reader.h"

namespace {

// The container's directory lies in its first 1024 bytes: byte 0 the
// number of entries, then from byte 5 entries of a 32-bit big-endian member
// offset, a name length L, the name and 4 bytes not read.
constexpr size_t kDirectorySize = 1024;
constexpr size_t kDirectoryStart = 5;
constexpr size_t kEntryFixedSize = 9;
// The .fdx member: 8-byte records, the item's offset in .fdt at byte 4.
constexpr size_t kFdxRecordSize = 8;
constexpr size_t kFdxOffsetAt = 4;

constexpr std::string_view kMainCode = "000";

// Where a table's two members lie in its container.
struct Members {
  uint64_t fdxOffset = 0, fdxLength = 0;
  uint64_t fdtOffset = 0, fdtLength = 0;
};

// The member directory, walked inside the bytes read: the .fdx member runs
// up to the .fdt member, which runs up to the entry behind it (to the
// file's end when no entry follows). Nothing when a member is missing, a
// length would be negative or a member leaves the file.
std::optional<Members> FindMembers(ByteView directory, uint64_t fileSize) {
  Members m;
  std::optional<uint64_t> fdtEnd;
  const uint8_t count = *directory.U8(0);
  uint64_t cursor = kDirectoryStart;
  for (unsigned i = 0; i < count; ++i) {
    const std::optional<uint32_t> offset = directory.U32BE(cursor);
    if (!offset) break;
    if (m.fdtOffset != 0) {
      fdtEnd = *offset;
      break;
    }
    const std::optional<uint8_t> nameLength = directory.U8(cursor + 4);
    const std::optional<ByteView> name = nameLength ? directory.Sub(cursor + 5, *nameLength) : std::nullopt;
    if (!name) break;
    cursor += kEntryFixedSize + *nameLength;
    if (EndsWith(name->AsString(), ".fdx")) m.fdxOffset = *offset;
    if (EndsWith(name->AsString(), ".fdt")) {
      if (*offset < m.fdxOffset) return std::nullopt;
      m.fdtOffset = *offset;
      m.fdxLength = *offset - m.fdxOffset;
    }
  }
  if (m.fdxOffset == 0 || m.fdtOffset == 0) return std::nullopt;
  const uint64_t end = fdtEnd.value_or(fileSize);
  if (end < m.fdtOffset || end > fileSize) return std::nullopt;
  m.fdtLength = end - m.fdtOffset;
  return m;
}

// The words of one item as MakeIndex gathers them.
struct ItemWords {
  std::vector<std::u16string> headwords;
  std::vector<std::u16string> keywords;

  void AddHeadword(std::string_view utf8, bool upper = true) {
    std::u16string w = Utf8ToWide(utf8);
    if (upper) ToUpperLatin1Wide(w);
    headwords.push_back(std::move(w));
  }

  // A title: the text, or for "x, y" whose two forms fold alike the first.
  void RuleA(const std::string& text) {
    if (text.find(", ") == std::string::npos) return AddHeadword(text);
    std::vector<std::string> pieces;
    if (SplitString(text, ", ", pieces) == 2) {
      std::u16string first = Utf8ToWide(pieces[0]), second = Utf8ToWide(pieces[1]);
      std::u16string firstFolded, secondFolded;
      FoldLatinAccents(ToUpperLatin1Wide(first), firstFolded);
      FoldLatinAccents(ToUpperLatin1Wide(second), secondFolded);
      if (firstFolded == secondFolded) return AddHeadword(pieces[0]);
    }
    AddHeadword(text);
  }

  // A headline: each " | " piece, a "x, y" piece also by its parts, a
  // "x［y］" piece as x and y; the words of a piece holding "［" are taken
  // as written, not upper-cased.
  void RuleB(const std::string& text) {
    std::vector<std::string> pieces;
    SplitString(text, " | ", pieces);
    for (const std::string& piece : pieces) {
      if (piece.find(", ") != std::string::npos) {
        AddHeadword(piece);
        std::vector<std::string> parts;
        if (SplitString(piece, ", ", parts) > 1) {
          for (const std::string& part : parts) AddHeadword(part);
        }
        continue;
      }
      const size_t open = piece.find("［");
      if (open != std::string::npos) {
        const size_t close = piece.find("］", open);
        if (close != std::string::npos) {
          const size_t inner = open + std::string_view("［").size();
          AddHeadword(std::string_view(piece).substr(0, open), false);
          AddHeadword(std::string_view(piece).substr(inner, close - inner), false);
        } else {
          AddHeadword(piece, false);
        }
        continue;
      }
      AddHeadword(piece);
    }
  }
};

void SortUnique(std::vector<std::u16string>& words) {
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
}

}  // namespace

bool CVREDIC2::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  // Both working files are written beside the old ones and replace them
  // together only when every table is done: a failure keeps the old files
  // (and the count this object answers) and merges nothing.
  platform::AtomicFile divmap(dataDir + "/divmap.dat");
  platform::AtomicFile basemap(dataDir + "/base.map");
  if (!divmap.Open() || !basemap.Open()) return false;

  // The backward words are the forward ones reversed.
  IndexWordCollector words(sink, id);
  uint32_t count = 0;
  const size_t tableCount = std::min<size_t>(tables.size(), UINT16_MAX + size_t{1});
  for (size_t t = 0; t < tableCount; ++t) {
    platform::File inx;
    if (!inx.Open(tables[t].inxPath)) continue;
    const int64_t size = inx.Size();
    uint8_t head[kDirectorySize];
    if (size < 0 || !inx.ReadExactAt(0, head, sizeof head)) continue;
    const std::optional<Members> m = FindMembers(ByteView(head, sizeof head), static_cast<uint64_t>(size));
    if (!m) continue;
    // Both members lie inside the file (checked above) before they are read.
    std::string fdx(m->fdxLength, '\0'), fdt(m->fdtLength, '\0');
    if (!inx.ReadExactAt(m->fdxOffset, fdx.data(), fdx.size()) ||
        !inx.ReadExactAt(m->fdtOffset, fdt.data(), fdt.size()))
      continue;
    const ByteView index(fdx);
    const size_t records = fdx.size() / kFdxRecordSize;  // whole records only
    for (size_t r = 0; r < records; ++r) {
      const uint64_t start = *index.U32BE(r * kFdxRecordSize + kFdxOffsetAt);
      const uint64_t end = r + 1 < records ? *index.U32BE((r + 1) * kFdxRecordSize + kFdxOffsetAt) : fdt.size();
      // An item whose offsets decrease or leave .fdt, or which the record's
      // 32-bit fields cannot place, gets no number.
      const uint64_t at = m->fdtOffset + start;
      if (end < start || end > fdt.size() || at > UINT32_MAX) continue;
      const auto length = static_cast<uint32_t>(end - start);
      std::vector<EDIC2_ITEM_ELEMENT> elements;
      if (!ParseItemElements(reinterpret_cast<const uint8_t*>(fdt.data()) + start, length, elements)) continue;

      divmap.WriteU16LE(static_cast<uint16_t>(t));
      divmap.WriteU32LE(static_cast<uint32_t>(at));
      divmap.WriteU32LE(length);
      ItemWords item;
      std::string headerKey;
      for (const EDIC2_ITEM_ELEMENT& e : elements) {
        switch (e.kind) {
          case kEdic2Title:
            item.RuleA(e.text);
            CollectKeywords(e.text, item.keywords);
            break;
          case kEdic2Headline:
            item.RuleB(e.text);
            CollectKeywords(e.text, item.keywords);
            break;
          case kEdic2HeaderKey:
            headerKey = e.text;
            break;
          case kEdic2HeaderCode:
            if (e.text == kMainCode) {
              headerKey.resize(kEdic2KeySize, '\0');
              basemap.Write(headerKey);
              basemap.WriteU32LE(count);
            }
            break;
          case kEdic2Body:
          case kEdic2BodyAlt:
            CollectKeywords(e.text, item.keywords);
            break;
          default:
            break;
        }
      }
      SortUnique(item.headwords);
      for (const std::u16string& w : item.headwords) words.AddWord(w, count);
      SortUnique(item.keywords);
      for (const std::u16string& w : item.keywords) words.AddKeyword(w, count);
      ++count;
      StepMainProgress(1000);
    }
  }
  if (!platform::CommitAll({&divmap, &basemap})) return false;
  itemCount = count;
  // Each kind is merged once, with the words of every table.
  return words.HandOverAll();
}
