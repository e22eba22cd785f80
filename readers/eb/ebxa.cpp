/*
 * Opens one sub-book, builds its model and answers basic questions from it. OpenTextFile puts a
 * page reader on the text, and SetUpBook must follow, since it reads the directory through that
 * reader, swaps in the S-EBXA reader where the areas call for it, and only then samples the body
 * and loads the fonts. Search-mode answers rest on indexDirectory, while item lookups rest on
 * itemMap, which is loaded on first use. Stream bytes are fetched here through ReadStream, which
 * moves the position of the shared reader.
 */
#include "readers/eb/ebxa.h"

#include <algorithm>
#include <cstring>

#include "readers/eb/sebxa_reader.h"

CEBXA::CEBXA(const std::string& displayName, const std::string& code, uint32_t id,
             const std::string& dataDir)
    : CDictionary(displayName, code, id, dataDir) {
  SetBookType(kBookTypeEbxa);
  SetQuirks(ChooseEbBookQuirks({displayName, {}}));
  navigationMode = kNavigateNone;
}

CEBXA::~CEBXA() {
  if (pageReader) pageReader->Close();
}

// Change the family here and not by assigning BookTypeCode, or the rule in textRules keeps
// following the previous type.
void CEBXA::SetBookType(uint32_t type) {
  BookTypeCode = type;
  textRules.bareSmallCaps = type == kBookTypeNecHdh;
}

void CEBXA::SetQuirks(const EbBookQuirks& bookQuirks) {
  quirks = bookQuirks;
  textRules.headingBeforeItemStart = quirks.headingBeforeItemStart;
  textRules.collapseBreakRuns = quirks.readersLayout;
}

int64_t CEBXA::StreamSize() const {
  if (!pageReader) return 0;
  return std::max<int64_t>(pageReader->GetSize(), 0);
}

void CEBXA::ReadStream(int64_t position, uint8_t* out, size_t length) {
  if (length == 0) return;
  // The result of the read is not looked at, so this clearing is what gives callers defined bytes
  // after a short read or without a reader. They parse the buffer straight away, and zeros then
  // read as counts of 0.
  std::memset(out, 0, length);
  if (!pageReader) return;
  pageReader->Seek(position);
  pageReader->Read(out, static_cast<int64_t>(length));
}

int CEBXA::ReadIndexDirectory() {
  uint8_t page[kEbPageSize];
  ReadStream(0, page, sizeof page);
  const int count = page[1];
  // Entry i: byte 0 id, bytes 2-5 start page, 6-9 page count, 10-13 extra,
  // all big-endian; the page holds at most 127 entries whatever the count.
  ByteView v(page, sizeof page);
  for (int i = 0; i < count; ++i) {
    const size_t at = 16 + 16 * static_cast<size_t>(i);
    if (!v.Fits(at, 16)) break;
    EBIndex e;
    e.id = page[at];
    // A page number above 0x7FFFFFFF turns negative in the int, but EBIndex::Start() casts it back
    // to unsigned, so its value is not lost.
    e.startPage = static_cast<int>(*v.U32BE(at + 2));
    e.pageCount = static_cast<int>(*v.U32BE(at + 6));
    e.extra = static_cast<int>(*v.U32BE(at + 10));
    // Entries of no pages are dropped, so finding an id in the directory also means that its area
    // is not empty. The returned count still includes them.
    if (e.pageCount != 0) indexDirectory.push_back(e);
  }
  return count;
}

void CEBXA::ReadMultiSearchDefinitions(std::vector<EBIndex>& allRecords) {
  for (const EBIndex& area : indexDirectory) {
    if (area.id != 0xFF) continue;
    uint8_t page[kEbPageSize];
    ReadStream(area.Start(), page, sizeof page);
    ByteView v(page, sizeof page);
    MultiInfo info;
    // The count is taken as a signed byte: 0x80 and above become negative and give no entries.
    const int n = static_cast<int8_t>(page[1]);
    size_t p = 16;
    for (int i = 0; i < n; ++i) {
      // An entry: record count, a byte, 30 bytes of label, then its records;
      // one that would run past the page ends the page's entries.
      if (!v.Fits(p, 32)) break;
      const int k = static_cast<int8_t>(page[p]);
      // The test for k > 0 comes first because a negative k would become a huge unsigned size.
      // Such an entry is kept as a label without records. With k = 3 an entry takes 32 + 48 = 80
      // bytes.
      if (k > 0 && !v.Fits(p + 32, 16 * static_cast<uint64_t>(k))) break;
      MultiTitle title;
      title.book = this;
      for (size_t j = 0; j < 30; ++j) {
        if (page[p + 2 + j] != 0) title.title += static_cast<char>(page[p + 2 + j]);
      }
      p += 32;
      for (int j = 0; j < k; ++j, p += 16) {
        EBIndex e;
        e.id = page[p];
        e.startPage = static_cast<int>(*v.U32BE(p + 2));
        e.pageCount = static_cast<int>(*v.U32BE(p + 6));
        e.extra = static_cast<int>(*v.U32BE(p + 10));
        title.indexes.push_back(e);
        allRecords.push_back(e);
      }
      info.titles.push_back(std::move(title));
    }
    // Pushed even when no entry could be read, so multiSearch has one element for each 0xFF area,
    // in directory order.
    multiSearch.push_back(std::move(info));
  }
}

void CEBXA::SetSingleByteText(bool value) {
  singleByte = value;
  gaiji.ComputeGaijiEnds();
}

bool CEBXA::OpenTextFile(const std::string& title, const std::string& textPath) {
  // A title made up of two-byte characters has an even length and no space byte, so either sign
  // marks the book as single-byte. "ABC" passes by its odd length, while "ABCD" counts as two-byte
  // text.
  SetSingleByteText(title.find(' ') != std::string::npos || title.size() % 2 == 1);
  textFilePath = textPath;
  // The kept blocks belong to the stream being replaced and must not serve headings of the new
  // one.
  headingBytes.Forget();
  pageReader = std::make_unique<CClosingFileReader>();
  pageReader->Open(textFilePath.c_str());
  return pageReader->IsReady();
}

void CEBXA::SetUpBook() {
  ReadIndexDirectory();
  std::vector<EBIndex> records;
  ReadMultiSearchDefinitions(records);
  skipInlineGraphics = FindIndexEntry(indexDirectory, 0x11) != nullptr;

  if (FindIndexEntry(indexDirectory, 0x22) && FindIndexEntry(indexDirectory, 0x21)) {
    // S-EBXA: the body is compressed; the reader also needs the areas the
    // multi-search records name.
    skipInlineGraphics = true;
    if (pageReader) pageReader->Close();
    auto reader = std::make_unique<CSEBXAReader>();
    reader->Open(textFilePath.c_str());
    // A copy, because the appended multi-search records must stay out of indexDirectory, where
    // lookups by id would take them for areas of the book.
    std::vector<EBIndex> table = indexDirectory;
    table.insert(table.end(), records.begin(), records.end());
    reader->SetTable(std::move(table));
    headingBytes.Forget();
    pageReader = std::move(reader);
  }

  keywordMarked = false;
  // This comes after the possible change of reader, as the body of an S-EBXA book has to be read
  // through CSEBXAReader. Without an area 0x00 the flag stays false.
  if (const EBIndex* body = FindIndexEntry(indexDirectory, 0x00)) {
    uint8_t page[kEbPageSize];
    ReadStream(body->Start(), page, sizeof page);
    // Stops one byte early so that page[i + 1] stays inside the page.
    for (size_t i = 0; i + 1 < sizeof page; ++i) {
      if (page[i] == 0x1F && page[i + 1] == 0x41) {
        keywordMarked = true;
        break;
      }
    }
  }
  LoadGaiji();
}

void CEBXA::LoadGaiji() {
  const int64_t streamSize = StreamSize();
  for (auto [id, font] : {std::pair{0xF1, &gaiji.wideFont}, std::pair{0xF2, &gaiji.narrowFont}}) {
    const EBIndex* area = FindIndexEntry(indexDirectory, id);
    if (!area) continue;
    // Only as much of the area as the stream can hold.
    const int64_t size = std::clamp<int64_t>(streamSize - area->Start(), 0, area->End() - area->Start());
    std::vector<uint8_t> pages(static_cast<size_t>(size));
    ReadStream(area->Start(), pages.data(), pages.size());
    gaiji.DecodeGaijiFont(ByteView(pages.data(), pages.size()), *font);
  }
  gaiji.SetGaijiFolders();
  gaiji.LoadGaijiReplaceFiles();
}

const EBIndex* CEBXA::FindIndexEntryAt(const std::vector<EBIndex>& directory, uint32_t position) {
  return FindIndexEntryByPosition(directory, position);
}

bool CEBXA::ResolveLink(const char* locator, uint32_t* itemId) {
  unsigned char address[6] = {};
  const std::string_view text = locator ? std::string_view(locator) : std::string_view();
  for (size_t i = 0; i < 6; ++i) {
    // Pairs missing from a short or null locator are empty and parse as 0, as do unreadable ones,
    // so this loop cannot fail. "000000020016" becomes page 2, offset 16, position 2064.
    const std::string_view pair = 2 * i < text.size() ? text.substr(2 * i, 2) : std::string_view();
    address[i] = static_cast<unsigned char>(ParseHexLong(pair) & 0xFF);
  }
  if (itemId) *itemId = BcdAddressToPosition(address);
  return true;
}

void CEBXA::GetEntryKey(uint32_t itemId, uint32_t* entryKey, uint32_t* subPosition) {
  if (!itemMapLoaded) LoadItemMap();
  uint32_t key = itemId;
  uint32_t sub = 0;
  // Finds the first start at or after the position, then steps back one unless it matches exactly.
  // With starts 100, 300 and 500, position 350 lands on 500, steps back to 300 and gives distance
  // 50. With an empty map the position itself is the key, at distance 0.
  auto it = std::lower_bound(itemMap.begin(), itemMap.end(), itemId,
                             [](const auto& item, uint32_t p) { return item.first < p; });
  if (it != itemMap.end()) {
    if (it->first > itemId && it != itemMap.begin()) --it;
    key = it->first;
    sub = itemId - it->first;  // wraps for a position before the first item
  }
  if (entryKey) *entryKey = key;
  if (subPosition) *subPosition = sub;
}

void CEBXA::EntryToPosition(uint32_t itemId, int32_t position[2]) {
  // Undoes EbBytePosition: 2064 gives page 2, offset 16. The shift by 11 and the mask 0x7FF both
  // stand for the page size of 2048 and must change with it.
  position[0] = static_cast<int32_t>((itemId >> 11) + 1);
  position[1] = static_cast<int32_t>(itemId & 0x7FF);
}

bool CEBXA::SupportsSearchMode(int mode) {
  auto has = [&](int id) { return FindIndexEntry(indexDirectory, id) != nullptr; };
  switch (mode) {
    case kSearchModeAny:
    case kSearchModeAnyToo:
      // Asked through the virtual table, so that a derived book's answers count.
      return SupportsSearchMode(kSearchModeWord) || SupportsSearchMode(kSearchModeEndWord) ||
             SupportsSearchMode(kSearchModeKeyword) || SupportsSearchMode(kSearchModeMulti) ||
             SupportsSearchMode(kSearchModeCross);
    case kSearchModeWordToo:
      return SupportsSearchMode(kSearchModeWord);
    case kSearchModeWord:
      return has(0x90) || has(0x91) || has(0x92);
    case kSearchModeEndWord:
      return has(0x70) || has(0x71) || has(0x72);
    case kSearchModeKeyword:
      // Narrower than IsIndexOfKind for 'k', which takes 0x81 as well; here 0x81 answers for the
      // cross search instead.
      return has(0x80);
    case kSearchModeMulti:
    case kSearchModeMultiToo:
      return has(0xFF);
    case kSearchModeCross:
      return has(0x81);
    case kSearchModeMenu:
      return has(0x01) || has(0x20);
    case kSearchModeBookIndex:
      // The family decides which id counts: 0x10 answers this mode in an EPWING book, but
      // kSearchModeBookIndex2 in an EBXA one. Other families have neither.
      if (BookTypeCode == kBookTypeEbxa) return has(0x0E);
      if (BookTypeCode == kBookTypeEpwing) return has(0x10);
      return false;
    case kSearchModeLegalNotice:
      if (BookTypeCode == kBookTypeEbxa) return has(0x02);
      if (BookTypeCode == kBookTypeEpwing) return has(0x02) || has(0x21);
      return false;
    case kSearchModeBookIndex2:
      return BookTypeCode == kBookTypeEbxa && has(0x10);
    case kSearchModeWordKeywordPage:
      // keywordMarked is set by SetUpBook, so this mode and the four below are refused until that
      // has run.
      return SupportsSearchMode(kSearchModeWord) && keywordMarked;
    case kSearchModeEbKind13:
    case kSearchModeEbKind14:
    case kSearchModeEbKind15:
    case kSearchModeEbKind16:
      return has(0x00) && keywordMarked;
    default:
      return false;
  }
}

bool CEBXA::HasMenu() { return SupportsSearchMode(kSearchModeMenu) || SupportsSearchMode(kSearchModeLegalNotice); }
