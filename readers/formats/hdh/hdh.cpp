#include "readers/formats/hdh/hdh.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "common/encoding.h"
#include "common/japanese.h"
#include "dictionary/vr_dictionary.h"
#include "readers/formats/hdh/hdh_lzhuf.h"

namespace {

constexpr uint64_t kTitleHeaderBytes = 32;  // Title.dat: 4-7 item count, 16-19 text base, 24-27 record base
constexpr uint64_t kTitleRecordBytes = 10;  // text offset (BE u32), 2 bytes, slot offset (BE u32)
constexpr size_t kMaxTitleBytes = 1024;
constexpr char kTitleClose[] = "</TITLE>";

// The HDH special characters by trail byte 0x40-0xBE (lead byte 0x84).
const char* const kSpecialCharacters[127] = {
    /* 40 */ "\x2F",
    /* 41 */ "\xCB\x8A",
    /* 42 */ "\x69\xCC\x85",
    /* 43 */ "\x49\xCC\x85",
    /* 44 */ "\x74\xCC\x95",
    /* 45 */ "\xC4\x81",
    /* 46 */ "\xC4\x93",
    /* 47 */ "\xC4\xAB",
    /* 48 */ "\x6E\xCC\x84",
    /* 49 */ "\xC5\x8D",
    /* 4A */ "\xC5\xAB",
    /* 4B */ "\xC3\x8E",
    /* 4C */ "\xC3\xA2",
    /* 4D */ "\xC4\x89",
    /* 4E */ "\xC3\xAA",
    /* 4F */ "\xC3\xAE",
    /* 50 */ "\xC3\xB4",
    /* 51 */ "\xC3\xBB",
    /* 52 */ "\xC7\x8E",
    /* 53 */ "\xC4\x8D",
    /* 54 */ "\xC4\x9B",
    /* 55 */ "\xC7\xA7",
    /* 56 */ "\xC7\x90",
    /* 57 */ "\xC7\x92",
    /* 58 */ "\xC5\x88",
    /* 59 */ "\xC5\x99",
    /* 5A */ "\xC7\x94",
    /* 5B */ "\xC5\xBE",
    /* 5C */ "\xC4\xB0",
    /* 5D */ "\xC4\x97",
    /* 5E */ "\xE1\xB9\x85",
    /* 5F */ "\xC5\xBC",
    /* 60 */ "\xC3\x89",
    /* 61 */ nullptr,
    /* 62 */ nullptr,
    /* 63 */ nullptr,
    /* 64 */ nullptr,
    /* 65 */ nullptr,
    /* 66 */ nullptr,
    /* 67 */ nullptr,
    /* 68 */ nullptr,
    /* 69 */ nullptr,
    /* 6A */ nullptr,
    /* 6B */ nullptr,
    /* 6C */ nullptr,
    /* 6D */ nullptr,
    /* 6E */ nullptr,
    /* 6F */ nullptr,
    /* 70 */ "\xC3\xA1",
    /* 71 */ "\xC3\xAD",
    /* 72 */ "\xC5\x84",
    /* 73 */ "\xC3\xB3",
    /* 74 */ "\xC5\x9B",
    /* 75 */ "\xC3\xBA",
    /* 76 */ "\xC3\xBD",
    /* 77 */ "\xC5\xBA",
    /* 78 */ "\xC3\x80",
    /* 79 */ "\xC3\x88",
    /* 7A */ "\xC3\xA8",
    /* 7B */ "\xC3\xAC",
    /* 7C */ "\xC3\xB2",
    /* 7D */ "\xC3\xB9",
    /* 7E */ "\xC3\xA4",
    /* 7F */ nullptr,
    /* 80 */ "\xC3\xAB",
    /* 81 */ "\xC3\xAF",
    /* 82 */ "\xC3\xB6",
    /* 83 */ "\xC3\xBC",
    /* 84 */ "\xC3\xBF",
    /* 85 */ "\xC5\x91",
    /* 86 */ "\xC3\xA3",
    /* 87 */ "\xC3\xB1",
    /* 88 */ "\xC3\xB5",
    /* 89 */ "\xC5\xA9",
    /* 8A */ "\xC7\x94",
    /* 8B */ "\xE2\x84\xAB",
    /* 8C */ "\xC5\xAF",
    /* 8D */ "\xE1\xB8\xAB",
    /* 8E */ "\xE1\xB8\x8D",
    /* 8F */ "\xE1\xB8\xA5",
    /* 90 */ "\xE1\xB8\xB7",
    /* 91 */ "\xE1\xB9\x83",
    /* 92 */ nullptr,
    /* 93 */ nullptr,
    /* 94 */ nullptr,
    /* 95 */ nullptr,
    /* 96 */ nullptr,
    /* 97 */ nullptr,
    /* 98 */ nullptr,
    /* 99 */ nullptr,
    /* 9A */ nullptr,
    /* 9B */ nullptr,
    /* 9C */ nullptr,
    /* 9D */ nullptr,
    /* 9E */ nullptr,
    /* 9F */ nullptr,
    /* A0 */ "\xE1\xB9\x9B",
    /* A1 */ "\xE1\xB9\xA3",
    /* A2 */ "\xE1\xB9\xAD",
    /* A3 */ "\x63\xCC\xA3",
    /* A4 */ "\xE1\xB9\x87",
    /* A5 */ "\xE1\xB9\xA3",
    /* A6 */ "\xE1\xB9\xAD",
    /* A7 */ "\xC3\xA7",
    /* A8 */ "\xC5\x9F",
    /* A9 */ "\xC4\x85",
    /* AA */ "\xC4\x99",
    /* AB */ "\xC5\x82",
    /* AC */ "\xC3\xB8",
    /* AD */ "\xC3\x90",
    /* AE */ "\xC4\x91",
    /* AF */ "\xC7\x9C",
    /* B0 */ "\xC5\x92",
    /* B1 */ "\xC3\xA6",
    /* B2 */ "\xC5\x93",
    /* B3 */ "\xC4\xB1",
    /* B4 */ nullptr,
    /* B5 */ "\xC3\xB0",
    /* B6 */ "\xC3\x9F",
    /* B7 */ "\xC9\xA1",
    /* B8 */ "\xC3\x81",
    /* B9 */ "\xC3\x8D",
    /* BA */ "\xC3\x93",
    /* BB */ "\xC3\x9A",
    /* BC */ "\xC3\xA9",
    /* BD */ "\xC3\xA0",
    /* BE */ "\xC4\x8C",
};

bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrailByte(uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

}  // namespace

bool CHDH::ConvertCharacter(uint8_t lead, uint8_t trail, std::string& out) {
  if (lead != 0x84) return false;
  const unsigned index = static_cast<unsigned>(trail) - 0x40;
  if (index > 0x7E) return false;
  const char* text = kSpecialCharacters[index];
  if (text == nullptr) return false;
  out += text;
  return true;
}

bool IsHdhLeadByte(uint8_t b) { return IsLeadByte(b); }
bool IsHdhTrailByte(uint8_t b) { return IsTrailByte(b); }

void AppendHdhByte(uint8_t b, std::string& out) {
  if (b < 0x80) {
    out += static_cast<char>(b);
  } else if (b == 0xA5) {
    out += "\xE3\x83\xBB";  // ・ rather than the half-width U+FF65
  } else {
    char utf8[4];
    const int n = CodePointToUtf8(static_cast<char16_t>(0xFEC0 + b), utf8);
    out.append(utf8, static_cast<size_t>(n));
  }
}

void AppendHdhPair(uint8_t lead, uint8_t trail, std::string& out) {
  if (CHDH::ConvertCharacter(lead, trail, out)) return;
  const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  std::string converted;
  CodePageToUtf8(std::string_view(pair, 2), converted, TextEncoding::Cp932);
  out += converted;
}

void AppendHdhHeadingText(std::string_view sjis, std::string& out) {
  for (size_t i = 0; i < sjis.size();) {
    const uint8_t b = static_cast<uint8_t>(sjis[i]);
    if (IsLeadByte(b) && i + 1 < sjis.size() && IsTrailByte(static_cast<uint8_t>(sjis[i + 1]))) {
      AppendHdhPair(b, static_cast<uint8_t>(sjis[i + 1]), out);
      i += 2;
    } else {
      AppendHdhByte(b, out);
      ++i;
    }
  }
}

CHDH::CHDH(const std::string& displayName, const std::string& code, uint32_t id, const std::string& dataDir)
    : CEBXA(displayName, code, id, dataDir) {}

CHDH::~CHDH() = default;

int CHDH::SetUpFiles(CHDH& book, const std::string& path, SinidxKind kind) {
  const SinidxFileNames* names = GetSinidxFileNames(kind);
  if (names == nullptr) return -1;
  // The index database is an EB book; one that cannot be read is no book.
  book.pageReader = std::make_unique<CFileReader>();
  book.textFilePath = path;
  book.pageReader->Open(path.c_str());
  if (book.pageReader->GetSize() <= 0) return -1;
  book.ReadIndexDirectory();

  const size_t slash = path.rfind('/');
  book.bookFolder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  // Title.dat: its 32-byte header, or no book.
  if (!book.titleFile_.Open(book.bookFolder_ + names->title)) return -1;
  uint8_t header[kTitleHeaderBytes];
  if (!book.titleFile_.ReadExactAt(0, header, sizeof header)) return -1;
  const uint32_t itemCount = LoadBE<uint32_t>(header + 4);
  book.headwordTextBase_ = LoadBE<uint32_t>(header + 16);
  book.titleRecordBase_ = LoadBE<uint32_t>(header + 24);

  // Titlez.dat: the title count, then one offset per item number.
  if (!book.titlezFile_.Open(book.bookFolder_ + names->titleZ)) return -1;
  uint8_t count[4];
  if (!book.titlezFile_.ReadExactAt(0, count, sizeof count)) return -1;
  book.titleTextBase_ = 4 + 4 * static_cast<uint64_t>(LoadBE<uint32_t>(count));

  book.kind_ = kind;
  return book.store.Open(book.bookFolder_, static_cast<int>(std::min<uint32_t>(itemCount, INT_MAX)), kind);
}

std::optional<CHDH::TitleRecord> CHDH::ReadTitleRecord(uint32_t titleNumber) {
  // The record must lie wholly in the record table (which ends where the
  // item positions begin) and in the file.
  const uint64_t at = kTitleHeaderBytes + kTitleRecordBytes * titleNumber;
  if (at + kTitleRecordBytes > titleRecordBase_) return std::nullopt;
  uint8_t record[kTitleRecordBytes];
  if (!titleFile_.ReadExactAt(at, record, sizeof record)) return std::nullopt;
  return TitleRecord{LoadBE<uint32_t>(record), LoadBE<uint32_t>(record + 6)};
}

uint32_t CHDH::ItemIdToPosition(uint32_t itemId) {
  if (itemId >= kHdhBlockIdBase) return (itemId - kHdhBlockIdBase) * 1000u;
  if (itemId >= kHdhLinkIdBase) return itemId - kHdhLinkIdBase;
  const std::optional<TitleRecord> record = ReadTitleRecord(itemId);
  if (!record) return kHdhNoPosition;
  uint8_t slot[4];
  if (!titleFile_.ReadExactAt(uint64_t{titleRecordBase_} + record->slotOffset, slot, sizeof slot))
    return kHdhNoPosition;
  return LoadBE<uint32_t>(slot);
}

void CHDH::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  out.clear();
  if (itemId >= kHdhLinkIdBase) {
    // The title the item's own text carries.
    const uint32_t position = ItemIdToPosition(itemId);
    const uint32_t block = position / 1000;
    if (store.loadedBlock() == static_cast<int64_t>(block)) {
      std::string html;
      GetHTML(itemId, {}, false, 0, out, html);
    } else {
      HeadingOfUnloadedBlock(block, out);
    }
    return;
  }
  const std::optional<TitleRecord> record = ReadTitleRecord(itemId);
  if (!record) return;
  char text[kMaxTitleBytes];
  const size_t got = titleFile_.ReadAt(uint64_t{headwordTextBase_} + record->textOffset, text, sizeof text);
  std::string_view title(text, got);
  title = title.substr(0, title.find('\0'));
  if (title.starts_with("\xF5\x6F")) title.remove_prefix(2);
  if (title.starts_with("\x81\x40")) title.remove_prefix(2);
  AppendHdhHeadingText(title, out);
}

bool CHDH::HeadingOfUnloadedBlock(uint32_t blockNumber, std::string& out) {
  // The page renders the same title from the text up to the first
  // "</TITLE>" that closes a title as from the whole text: decode a piece at
  // a time, from the start of the code, and try each "</TITLE>" met. Most
  // titles stand in the first bytes; the whole block is read only when its
  // start did not do.
  constexpr uint64_t kFirstCodeBytes = 1024;
  std::string packed;
  uint64_t wholeSize = 0;
  if (!store.ReadPackedBlock(blockNumber, packed, kFirstCodeBytes, &wholeSize)) return false;
  const uint64_t unpacked = std::min<uint64_t>(*ByteView(packed).U32LE(2), MaxUnpackedSize(wholeSize));
  const size_t limit = static_cast<size_t>(std::min<uint64_t>(unpacked, kHdhItemTextBytes));
  if (limit == 0) return false;
  std::vector<uint8_t> text(limit, 0);
  const std::string_view close(kTitleClose);
  std::string html;
  for (;;) {
    const bool whole = packed.size() == wholeSize;
    HdhLzhufDecoder decoder(ByteView(packed), store.tables(), HdhRing::kItem);
    size_t searched = 0;
    size_t step = 256;
    while (true) {
      const size_t written = decoder.Decode(text.data(), limit, decoder.written() + step);
      step = std::min<size_t>(step * 4, 16384);
      const std::string_view decoded(reinterpret_cast<const char*>(text.data()), written);
      for (size_t at; (at = decoded.find(close, searched)) != std::string_view::npos;) {
        searched = at + 1;
        html.clear();
        if (RenderPage(decoded.substr(0, at + close.size()), out, html)) return true;
      }
      searched = written >= close.size() ? written - close.size() + 1 : 0;
      if (written >= limit) break;
      if (decoder.finished()) {
        if (!whole) break;  // the start of the code was not enough: read it all
        // The code ended early: the rest of the text is zero bytes.
        break;
      }
    }
    if (decoder.written() >= limit || whole) break;
    if (!store.ReadPackedBlock(blockNumber, packed, UINT64_MAX, &wholeSize)) return false;
    std::fill(text.begin(), text.end(), 0);
  }
  html.clear();
  RenderPage(std::string_view(reinterpret_cast<const char*>(text.data()), limit), out, html);
  return true;
}

bool CHDH::ResolveLink(const char* locator, uint32_t* itemId) {
  // A signed decimal number as strtol reads it, held to 32 bits.
  int64_t value = 0;
  if (locator != nullptr) {
    const char* p = locator;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; *p >= '0' && *p <= '9'; ++p) {
      value = value * 10 + (*p - '0');
      if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
    }
    value = negative ? std::max<int64_t>(-value, INT32_MIN) : std::min<int64_t>(value, INT32_MAX);
  }
  if (itemId) *itemId = kHdhLinkIdBase + static_cast<uint32_t>(static_cast<int32_t>(value));
  return true;
}

void CHDH::GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) {
  if (entryKey) *entryKey = itemId;
  if (subPosition) *subPosition = 0;
}

void CHDH::GetPlainText(uint32_t itemId, std::u16string& out) { CVRDictionary::GetPlainText(itemId, out); }
