#include "readers/formats/roboword/roboword.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/html_escape.h"
#include "common/japanese.h"
#include "common/latin.h"
#include "common/string_utils.h"
#include "dictionary/browse_order.h"
#include "dictionary/media_links.h"
#include "dictionary/page_text.h"
#include "index/index_kind.h"
#include "index/index_progress.h"
#include "readers/base/escape_text.h"
#include "readers/base/index_words.h"
#include "readers/formats/roboword/roboword_markup.h"
#include "readers/formats/roboword/roboword_support_files.h"

namespace {

// The fixed part at its longest: header, font names, text range, 255 index
// records and 255 block records.
constexpr size_t kMaxFixedPart = kRobowordTextRangeOffset + 16 + 255 * kRobowordIndexRecordSize +
                                 255 * kRobowordBlockRecordSize;

constexpr uint32_t kLanguageJapanese = 1024;
constexpr uint32_t kHeadwordIndexKind = 1;

}  // namespace

void UnpackRobowordFileEntry(ByteView record, RWIndex& index) {
  index.languageCode = record.U16LE(0).value_or(0);
  index.indexKind = record.U16LE(2).value_or(0);
  index.entryAreaStart = record.U32LE(8).value_or(0);
  index.entryAreaLength = record.U32LE(12).value_or(0);
}

void UnpackRobowordBlockEntry(ByteView record, RWIndexBlock& block) {
  block.indexNumber = record.U32LE(0).value_or(0);
  block.entryTableStart = record.U32LE(8).value_or(0);
  block.entryTableBase = record.U32LE(12).value_or(0);
  block.entryTableEnd = record.U32LE(16).value_or(0);
}

CRoboword::CRoboword(const std::string& displayName, const std::string& path,
                     const std::string& code, uint32_t id, const std::string& workingFolder)
    : CDictionary(displayName, code, id, workingFolder) {
  Open(path, workingFolder);
  navigationMode = kNavigateByDivMap;
}

CRoboword::~CRoboword() = default;

bool CRoboword::Open(const std::string& path, const std::string& workingFolder) {
  dataDir = workingFolder;
  dictionaryPath = path;
  if (!file_.Open(path)) return false;
  std::string fixed(kMaxFixedPart, '\0');
  fixed.resize(file_.ReadAt(0, fixed.data(), fixed.size()));
  if (fixed.size() < 8 || (fixed.compare(0, 8, "RWDICV40") != 0 && fixed.compare(0, 8, "STEDMV60") != 0)) {
    file_.Close();
    return false;
  }
  fileSize_ = file_.Size();
  const ByteView view(fixed);
  // Each part is read only when it is all there; a cut keeps what came
  // before it.
  const bool whole = [&] {
    if (fixed.size() < kRobowordHeaderSize) return false;
    dictionaryId = *view.U32LE(12);
    const uint8_t indexCount = *view.U8(21);
    const uint8_t blockCount = *view.U8(22);
    for (size_t slot = 0; slot < kRobowordFontSlots; ++slot) {
      const auto bytes = view.Sub(kRobowordHeaderSize + slot * kRobowordFontSlotSize, kRobowordFontSlotSize);
      if (!bytes) return false;
      const std::string_view s = bytes->AsString();
      const std::string_view name = s.substr(0, s.find('\0'));
      if (name.empty()) break;  // the first empty slot ends the names
      fontNames.emplace_back(name);
    }
    const auto range = view.Sub(kRobowordTextRangeOffset, 16);
    if (!range) return false;
    rawTextStart = *range->U32LE(0);
    rawTextLength = *range->U32LE(4);
    uint64_t at = kRobowordTextRangeOffset + 16;
    for (unsigned i = 0; i < indexCount; ++i, at += kRobowordIndexRecordSize) {
      const auto record = view.Sub(at, kRobowordIndexRecordSize);
      if (!record) return false;
      UnpackRobowordFileEntry(*record, indexes.emplace_back());
    }
    for (unsigned i = 0; i < blockCount; ++i, at += kRobowordBlockRecordSize) {
      const auto record = view.Sub(at, kRobowordBlockRecordSize);
      if (!record) return false;
      RWIndexBlock block;
      UnpackRobowordBlockEntry(*record, block);
      // A record that names no index is dropped; a later one for the same
      // index replaces an earlier one.
      if (block.indexNumber < indexes.size()) indexes[block.indexNumber].block = block;
    }
    return true;
  }();
  BookTypeCode = kBookTypeRoboword;
  FindDataFiles();
  return whole;
}

void CRoboword::FindDataFiles() {
  RobowordDataFiles files = FindRobowordDataFiles(dictionaryPath, dictionaryId);
  pictureDataPath = std::move(files.picture);
  soundDataPath = std::move(files.sound);
}

bool CRoboword::UsesRawHeadword(uint32_t) { return false; }

bool CRoboword::SupportsSearchMode(int code) {
  switch (code) {
    case kSearchModeAny:
    case kSearchModeWordToo:
    case kSearchModeAnyToo:
    case kSearchModeWord:
    case kSearchModeEndWord:
    case kSearchModeWordKeywordPage:
    case kSearchModeEbKind16:
      return true;
    default:
      return false;
  }
}

uint32_t CRoboword::GetLanguageCode(uint64_t position) const {
  for (const RWIndex& index : indexes) {
    if (index.entryAreaStart <= position &&
        position < uint64_t{index.entryAreaStart} + index.entryAreaLength) {
      return index.languageCode;
    }
  }
  return kLanguageJapanese;
}

const RWIndex* CRoboword::HeadwordIndex() const {
  for (const RWIndex& index : indexes) {
    if (index.indexKind == kHeadwordIndexKind) return &index;
  }
  return nullptr;
}

CRoboword::KeptEntry* CRoboword::KeepEntry(uint32_t position, const RobowordTable& table, bool replace) {
  if (keptEntries_.empty()) keptEntries_.resize(kKeptEntries);
  if (table != keptEntriesTable_) {
    for (KeptEntry& k : keptEntries_) k.kept = false;
    keptEntriesTable_ = table;
  }
  KeptEntry& slot = keptEntries_[position % kKeptEntries];
  if (!slot.kept || slot.position != position) {
    if (slot.kept && !replace) return nullptr;
    if (file_.IsOpen()) {
      slot.read = ReadRobowordEntry(slot.entry, file_, position, table, RobowordParts::kIndexWordAndHeading);
    } else {
      slot.entry = CRWHeadWord();
      slot.read = false;
    }
    slot.kept = true;
    slot.converted = false;
    slot.position = position;
  }
  return &slot;
}

const CRWHeadWord& CRoboword::ReadEntry(uint32_t position, const RobowordTable& table, bool* read) {
  const KeptEntry& slot = *KeepEntry(position, table);
  if (read) *read = slot.read;
  return slot.entry;
}

const std::string& CRoboword::ReadUtf8Heading(uint32_t position, const RobowordTable& table, bool* read) {
  KeptEntry& slot = *KeepEntry(position, table);
  if (!slot.converted) {
    CodePageToUtf8(slot.entry.Heading(), slot.utf8Heading, roboword::EncodingOfLanguage(GetLanguageCode(position)));
    slot.converted = true;
  }
  if (read) *read = slot.read;
  return slot.utf8Heading;
}

bool CRoboword::ScanEntryBody(uint32_t bodyPosition, const RobowordTable& table, roboword::BodySink& sink) {
  if (!keptBody_ || keptBodyPosition_ != bodyPosition || keptBodyTable_ != table) {
    keptBodyStatus_ =
        ReadRobowordBody(file_, static_cast<uint64_t>(fileSize_), bodyPosition, table, body_, &bodyGiven_);
    keptBody_ = true;
    keptBodyPosition_ = bodyPosition;
    keptBodyTable_ = table;
  }
  if (keptBodyStatus_ != RobowordBodyStatus::kOk) return false;
  // What a damaged record claims beyond its compressed text is zero bytes,
  // which give nothing past a code's reach.
  const size_t scanned = std::min(body_.size(), bodyGiven_ + roboword::kScanReachIntoZeros);
  roboword::ScanBody(ByteView(body_.data(), scanned), sink);
  // A large body gives its memory back at once, and so does a long run.
  if (body_.capacity() > kKeptBodyBytes) {
    std::vector<uint8_t>().swap(body_);
    keptBody_ = false;
  }
  if (utf8Run_.capacity() > kKeptBodyBytes) std::string().swap(utf8Run_);
  if (wideRun_.capacity() > kKeptBodyBytes / 2) std::u16string().swap(wideRun_);
  return true;
}

void CRoboword::EntryToPosition(uint32_t itemId, int32_t position[2]) {
  position[0] = static_cast<int32_t>(itemId);
  position[1] = static_cast<int32_t>(GetLanguageCode(itemId));
}

// ---- Headings --------------------------------------------------------------

void CRoboword::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  out = ReadUtf8Heading(itemId, RobowordSubstitutionTable());
}

void CRoboword::GetHeadword(const int32_t position[2], char* buffer, size_t capacity) {
  EscapeTextWriter out(buffer, capacity);
  const auto entryPosition = static_cast<uint32_t>(position[0]);
  // The text range holds no entries; nothing of it makes a heading.
  if (rawTextStart < entryPosition && entryPosition < uint64_t{rawTextStart} + rawTextLength) {
    out.Finish();
    return;
  }
  const std::string& heading = ReadEntry(entryPosition, RobowordSubstitutionTable()).Heading();
  bool western = false;
  switch (static_cast<uint32_t>(position[1])) {
    case 0x200: out.Font('g', "SimSun"); break;
    case 0x300: out.Font('b', "PMingLiu"); break;
    case 0x400: break;
    default:
      out.Font('e', "Times New Roman");
      western = true;
      break;
  }
  // Only what fits is taken (and, in a Western heading, its no-break
  // spaces made spaces).
  const size_t room = capacity >= out.size() + 2 ? capacity - out.size() - 2 : 0;
  std::string text = heading.substr(0, room);
  if (western) {
    for (char& c : text) c = static_cast<char>(NbspToSpace(static_cast<unsigned char>(c)));
  }
  out.Text(text);
  out.Finish();
}

// ---- Index words -------------------------------------------------------------

bool CRoboword::MakeIndex(IndexSink& sink, const IndexMakeOptions&) {
  if (!file_.IsOpen() || fileSize_ < 0) return false;
  const RobowordTable table = RobowordSubstitutionTable();
  const auto fileSize = static_cast<uint64_t>(fileSize_);
  IndexWordCollector words(sink, id);
  BrowseOrderBuilder items;
  std::vector<uint8_t> positions;
  CRWHeadWord own;  // an entry read past the kept ones: its index word alone
  std::u16string word;
  for (const RWIndex& index : indexes) {
    if (index.indexKind != kHeadwordIndexKind) continue;
    // Only the positions that the file holds.
    const uint64_t offset = index.TableOffset();
    if (offset >= fileSize) continue;
    const uint64_t count = std::min(index.EntryCount(), (fileSize - offset) / 4);
    positions.resize(static_cast<size_t>(count * 4));
    positions.resize(file_.ReadAt(offset, positions.data(), positions.size()) / 4 * 4);
    const TextEncoding encoding = roboword::EncodingOfLanguage(index.languageCode);
    for (size_t i = 0; i < positions.size(); i += 4) {
      StepMainProgress(1000);
      const uint32_t position = LoadU32LE(positions.data() + i);
      // A position listed again at once adds the same word to the same
      // item, which the index holds once anyway.
      if (i > 0 && position == LoadU32LE(positions.data() + i - 4)) continue;
      // Read as the list reads it, into the kept entries while they have
      // room: the list shows the first entries first.
      bool read = false;
      const KeptEntry* kept = KeepEntry(position, table, false);
      if (kept) {
        read = kept->read;
      } else {
        read = ReadRobowordEntry(own, file_, position, table, RobowordParts::kIndexWord);
      }
      const CRWHeadWord& entry = kept ? kept->entry : own;
      // An entry that cannot be read drops itself only.
      if (!read || entry.indexWord.empty()) continue;
      items.Add(position);
      CodePageToWide(entry.indexWord, word, encoding);
      words.AddWord(word, position);
    }
  }
  if (!words.HandOver(kIndexForward) || !words.HandOver(kIndexBackward)) return false;
  return items.Write(*this);
}

// ---- Links -------------------------------------------------------------------

bool CRoboword::ResolveLink(const char* locator, uint32_t* itemId) {
  if (!locator || !itemId || !file_.IsOpen()) return false;
  const RWIndex* index = HeadwordIndex();
  if (!index) return false;
  // The entry number: the first eight characters in hexadecimal.
  const std::string number(locator, ::strnlen(locator, 8));
  const std::optional<uint32_t> n = ScanRobowordHex(number.c_str());
  if (!n || *n >= index->EntryCount()) return false;
  uint8_t bytes[4];
  if (!file_.ReadExactAt(index->TableOffset() + uint64_t{*n} * 4, bytes, sizeof bytes)) return false;
  *itemId = LoadU32LE(bytes);
  return true;
}

// ---- Body --------------------------------------------------------------------

bool CRoboword::ConvertCharacter(uint8_t byte, std::string& out) {
  char16_t units[2];
  const int n = roboword::PhoneticUnits(byte, units);
  if (n == 0) return false;
  WideToUtf8(std::u16string_view(units, static_cast<size_t>(n)), out);
  return true;
}

namespace {

using roboword::Code;
using roboword::Font;

TextEncoding EncodingOfFont(Font font) {
  switch (font) {
    case Font::kCp932: return Cp932;
    case Font::kCp936: return Cp936;
    case Font::kCp950: return Cp950;
    default: return Cp1252;
  }
}

// Whether a run of the two-byte code pages 936 and 950 converts as a whole
// exactly as its characters do one by one: every pair a lead and a trail
// that the converter also takes as one character (and no zero byte, which
// would end the conversion). Other runs go character by character.
bool PairsConvertAsRun(ByteView run, TextEncoding encoding) {
  const uint8_t* p = run.data();
  for (size_t i = 0; i < run.size();) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const uint8_t lead = p[i];
    const uint8_t t = p[i + 1];  // the scanner hands over whole pairs
    const bool trail = encoding == Cp936 ? (t >= 0x40 && t <= 0xFE && t != 0x7F)
                                         : ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE));
    if (lead < 0x81 || lead == 0xFF || !trail) return false;
    i += 2;
  }
  return true;
}

// Bytes below 0x80 are the same characters in every code page the bodies
// use, so runs of them skip the converter; it takes the rest a stretch at a
// time. Calls ascii(bytes) and other(bytes) in text order.
template <typename Ascii, typename Other>
void SplitAscii(std::string_view run, Ascii ascii, Other other) {
  const auto* t = reinterpret_cast<const uint8_t*>(run.data());
  const size_t n = run.size();
  size_t i = 0;
  while (i < n) {
    size_t j = roboword::EndOfAscii(t, i, n);
    if (j > i) ascii(run.substr(i, j - i));
    i = j;
    j = roboword::EndOfBytesFrom(t, j, n, 0x80);
    if (j > i) other(run.substr(i, j - i));
    i = j;
  }
}

// Calls fn with each character of a run of 936 or 950 text.
template <typename Fn>
void ForEachWideCharacter(ByteView run, Fn fn) {
  const std::string_view s = run.AsString();
  for (size_t i = 0; i < s.size();) {
    const size_t n = static_cast<uint8_t>(s[i]) < 0x80 ? 1 : 2;
    fn(s.substr(i, n));
    i += n;
  }
}

// The bytes of a link field in an href: the characters HTML reserves as
// entities, every byte outside printable ASCII percent-encoded, so that no
// raw or zero byte reaches the page.
void AppendLinkField(std::string_view field, std::string& html) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : field) {
    const auto b = static_cast<uint8_t>(c);
    if (const char* entity = HtmlEntityOf(c)) {
      html += entity;
    } else if (b > 0x20 && b < 0x7F) {
      html += c;
    } else {
      html += '%';
      html += kHex[b >> 4];
      html += kHex[b & 15];
    }
  }
}

// The two fields of a link into another dictionary, as "%8s" ESC "%12s"
// reads them from the code's bytes 3-23: white space skipped, a field ends
// at white space, a zero byte or its width; a field that is not read stays
// empty.
void ScanCrossLink(std::string_view in, std::string& id, std::string& locator) {
  id.clear();
  locator.clear();
  size_t p = 0;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  auto field = [&](size_t width, std::string& out) {
    while (p < in.size() && space(in[p])) ++p;
    while (p < in.size() && out.size() < width && in[p] != '\0' && !space(in[p])) out += in[p++];
    return !out.empty();
  };
  if (field(8, id) && p < in.size() && in[p] == '\x1B') {
    ++p;
    field(12, locator);
  }
}

// The text of a body in its fonts, shared by the page and the plain text:
// each run goes to the converter at once where that gives the same
// characters as converting them one by one.
class TextSink : public roboword::BodySink {
 public:
  void Text(ByteView run, Font font) final {
    switch (font) {
      case Font::kCp1252:
        SplitAscii(run.AsString(), [&](std::string_view a) { Ascii(a); },
                   [&](std::string_view o) { Convert(o, Cp1252); });
        break;
      case Font::kCp932:
        Convert(run.AsString(), Cp932);
        break;
      case Font::kCp936:
      case Font::kCp950:
        if (PairsConvertAsRun(run, EncodingOfFont(font))) {
          Convert(run.AsString(), EncodingOfFont(font));
        } else {
          ForEachWideCharacter(run, [&](std::string_view c) { Convert(c, EncodingOfFont(font)); });
        }
        break;
      case Font::kPhonetic:
        for (uint8_t b : run) {
          char16_t units[2];
          const int n = roboword::PhoneticUnits(b, units);
          if (n == 0) {
            NoPhonetic(b);
          } else {
            Phonetic(std::u16string_view(units, static_cast<size_t>(n)));
          }
        }
        break;
      case Font::kListed:
        Listed(run.AsString());
        break;
    }
  }

 protected:
  ~TextSink() = default;
  virtual void Ascii(std::string_view bytes) = 0;
  virtual void Convert(std::string_view bytes, TextEncoding encoding) = 0;
  virtual void Phonetic(std::u16string_view units) = 0;
  virtual void NoPhonetic(uint8_t byte) = 0;  // a byte the phonetic font has no character for
  virtual void Listed(std::string_view bytes) = 0;
};

class HtmlSink final : public TextSink {
 public:
  // run: where each run of text is converted (a buffer the caller keeps).
  HtmlSink(const CRoboword& dic, std::string& html, std::string& run) : dic_(dic), html_(html), utf8_(run) {}

  void Markup(Code code, ByteView bytes) override {
    const std::string_view s = bytes.AsString();
    switch (code) {
      case Code::kNone: break;
      case Code::kBoldOn: html_ += "<b>"; break;
      case Code::kBoldOff: html_ += "</b>"; break;
      case Code::kItalicOn: html_ += "<i>"; break;
      case Code::kItalicOff: html_ += "</i>"; break;
      case Code::kSupOn: html_ += "<sup>"; break;
      case Code::kSupOff: html_ += "</sup>"; break;
      case Code::kSubOn: html_ += "<sub>"; break;
      case Code::kSubOff: html_ += "</sub>"; break;
      case Code::kListedFont: {
        // Byte 5 minus '0' picks a font name; past the names, none.
        const int n = static_cast<uint8_t>(s[5]) - '0';
        listedFont_ = n >= 0 && static_cast<size_t>(n) < dic_.fontNames.size() ? dic_.fontNames[n] : "";
        break;
      }
      case Code::kLinkSame: {
        char target[16];
        std::snprintf(target, sizeof target, "VRL_%08X_", dic_.id);
        html_ += "<a href=\"";
        html_ += target;
        AppendLinkField(s.substr(5, 12), html_);
        html_ += "\">";
        break;
      }
      case Code::kLinkCross:
        ScanCrossLink(s.substr(3, 21), field1_, field2_);
        html_ += "<a href=\"VRL-RWCL_";
        AppendLinkField(field1_, html_);
        html_ += '_';
        AppendLinkField(field2_, html_);
        html_ += "\">";
        break;
      case Code::kLinkEnd: html_ += "</a>"; break;
      case Code::kSound:
      case Code::kPicture: {
        const bool sound = code == Code::kSound;
        std::string name = sound ? "_S" : "_I";
        name.append(s.substr(5, 8));
        name += !sound ? ".png" : dic_.dictionaryId == kRobowordMp3Dictionary ? ".mp3" : ".rm";
        if (!sound) html_ += "<br />";
        // A key that cannot be a file name gives no link.
        if (name.find('\0') != std::string::npos) break;
        std::string tag;
        if (sound) {
          AppendTempSoundLink(MakeMediaRef(dic_.code, name), tag, nullptr);
        } else {
          AppendTempImageTag(MakeMediaRef(dic_.code, name), tag);
        }
        html_ += tag;
        break;
      }
    }
  }

  void LineBreak() override { html_ += "<br />"; }

 private:
  void Ascii(std::string_view bytes) override { AppendEscapedHtml(bytes, html_); }
  void Convert(std::string_view bytes, TextEncoding encoding) override {
    CodePageToUtf8(bytes, utf8_, encoding);
    AppendEscapedHtml(utf8_, html_);
  }
  // No phonetic character is one that HTML reserves.
  void Phonetic(std::u16string_view units) override {
    for (char16_t u : units) {
      char utf8[8];
      html_.append(utf8, static_cast<size_t>(CodePointToUtf8(u, utf8)));
    }
  }
  void NoPhonetic(uint8_t byte) override {
    html_ += "<font face=\"IPAKielSeven\">";
    Convert(std::string_view(reinterpret_cast<const char*>(&byte), 1), Cp1252);
    html_ += "</font>";
  }
  void Listed(std::string_view bytes) override {
    if (listedFont_.empty()) {  // no font was selected: plain text
      Convert(bytes, Cp1252);
      return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
      html_ += "<font face=\"";
      AppendEscapedHtml(listedFont_, html_);
      html_ += "\">";
      Convert(bytes.substr(i, 1), Cp1252);
      html_ += "</font>";
    }
  }

  const CRoboword& dic_;
  std::string& html_;
  std::string listedFont_;
  std::string& utf8_;
  std::string field1_, field2_;
};

class PlainSink final : public TextSink {
 public:
  PlainSink(std::u16string& out, std::u16string& run) : out_(out), wide_(run) {}

  void Markup(Code, ByteView) override {}
  void LineBreak() override { out_ += u'\n'; }

 private:
  void Ascii(std::string_view bytes) override { out_.append(bytes.begin(), bytes.end()); }
  void Convert(std::string_view bytes, TextEncoding encoding) override {
    CodePageToWide(bytes, wide_, encoding);
    out_ += wide_;
  }
  void Phonetic(std::u16string_view units) override { out_ += units; }
  void NoPhonetic(uint8_t) override { out_ += u'\u00A0'; }
  // A listed font's glyphs have no known characters.
  void Listed(std::string_view bytes) override { out_.append(bytes.size(), u'\u00A0'); }

  std::u16string& out_;
  std::u16string& wide_;
};

}  // namespace

void CRoboword::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                        std::string& heading, std::string& html) {
  heading.clear();
  if (!file_.IsOpen()) {
    html += "[dictionary file not found]";
  } else {
    const RobowordTable table = RobowordSubstitutionTable();
    bool read = false;
    // The heading is text: the page's title carries it escaped.
    EscapeHtml(ReadUtf8Heading(entryKey, table, &read), heading);
    const uint32_t bodyPosition = ReadEntry(entryKey, table).bodyPosition;
    HtmlSink sink(*this, html, utf8Run_);
    if (!read || !ScanEntryBody(bodyPosition, table, sink)) html += "Error";
  }
  AppendCopyrightFooter(displayName, html);
}

void CRoboword::GetPlainText(uint32_t itemId, std::u16string& out) {
  out.clear();
  if (!file_.IsOpen()) return;
  // The body alone: the headings are not part of the plain text. An entry
  // kept has its body position whatever the table.
  std::optional<uint32_t> bodyPosition;
  const KeptEntry* kept = keptEntries_.empty() ? nullptr : &keptEntries_[itemId % kKeptEntries];
  if (kept && kept->kept && kept->position == itemId) {
    if (kept->read) bodyPosition = kept->entry.bodyPosition;
  } else {
    bodyPosition = ReadRobowordBodyPosition(file_, itemId);
  }
  PlainSink sink(out, wideRun_);
  if (bodyPosition) ScanEntryBody(*bodyPosition, RobowordSubstitutionTable(), sink);
}
