#include "readers/base/dictionary_base.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/encoding.h"
#include "common/html_escape.h"
#include "common/japanese.h"
#include "dictionary/headword_sink.h"
#include "dictionary/page_text.h"
#include "readers/base/escape_headword.h"
#include "readers/base/escape_html.h"
#include "readers/base/escape_plain.h"
#include "readers/base/escape_text.h"

namespace {

// The work buffer a reader writes one entry's escape text into. A fresh
// zeroed 100 KB block per entry cost more than rendering a short entry, so
// blocks are kept per thread and reused (a reader may render another entry
// while it writes one, so there may be several). A block goes back to the
// pool zeroed whole: a reader may write past its ESC_END, and a reader that
// forgets its ESC_END must find empty escapes behind its text, never what
// an earlier entry left there. A block whose use did not finish is not kept.
class WorkBuffer {
 public:
  WorkBuffer() {
    Pool& pool = ThePool();
    if (pool.count > 0) {
      block_ = std::move(pool.blocks[--pool.count]);
    } else {
      block_ = std::make_unique<char[]>(kEscapeTextWorkSize);
    }
    block_[0] = 0;
    block_[1] = static_cast<char>(ESC_END);
  }
  ~WorkBuffer() {
    Pool& pool = ThePool();
    if (cleared_ && pool.count < pool.blocks.size()) pool.blocks[pool.count++] = std::move(block_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  char* get() const { return block_.get(); }
  ByteView view() const { return ByteView(block_.get(), kEscapeTextWorkSize); }
  // Zeroes the block once its text has been read. The reader's result says
  // nothing of how far it wrote, so all of it.
  void Clear() {
    std::memset(block_.get(), 0, kEscapeTextWorkSize);
    cleared_ = true;
  }

 private:
  struct Pool {
    std::array<std::unique_ptr<char[]>, 4> blocks;
    size_t count = 0;
  };
  static Pool& ThePool() {
    thread_local Pool pool;
    return pool;
  }
  std::unique_ptr<char[]> block_;
  bool cleared_ = false;
};

// Empties a buffer of `capacity` bytes by writing ESC_END at its start, so a
// reader that writes nothing leaves a valid empty text.
void PrefillEmptyText(char* buffer, size_t capacity) {
  if (!buffer || capacity < 2) return;
  buffer[0] = 0;
  buffer[1] = static_cast<char>(ESC_END);
}

// Bytes of escape text before its ESC_END (or before an escape cut short by
// the end of the buffer, or the whole buffer when it has no ESC_END).
size_t EscapeTextLength(ByteView text, bool bareSmallCaps) {
  EscapeTextCursor cursor(text, bareSmallCaps);
  EscapeItem item;
  size_t before = 0;
  for (;;) {
    before = cursor.pos();
    if (!cursor.Next(item, true)) break;
  }
  return before;
}

}  // namespace

CDictionary::CDictionary(const std::string& displayName, const std::string& code, uint32_t id,
                         const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir) {}

CDictionary::~CDictionary() = default;

bool CDictionary::GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) {
  int32_t position[2];
  EntryToPosition(itemId, position);
  PrefillEmptyText(buffer, capacity);
  if (buffer && capacity >= 2) GetHeadword(position, buffer, capacity);
  return true;
}

void CDictionary::ReadHeadword(uint32_t itemId, const std::string& prefFolder, HeadwordSink& sink) {
  if (UsesRawHeadword(itemId)) {
    // Zero-filled: a reader that writes nothing leaves an empty text.
    auto buffer = std::make_unique<char[]>(kHeadingBufferSize);
    if (GetRawHeadWord(itemId, buffer.get(), kHeadingBufferSize)) {
      RenderEscapeTextToHeadword(*this, ByteView(buffer.get(), kHeadingBufferSize), prefFolder, sink);
      return;
    }
    const std::string written(buffer.get(), strnlen(buffer.get(), kHeadingBufferSize));
    if (!written.empty()) {
      std::string text;
      UnescapeHtml(written, text);
      sink.Text(Utf8ToWide(text));
      return;
    }
  }
  CVRDictionary::ReadHeadword(itemId, prefFolder, sink);
}

bool CDictionary::SupportsForwardIndex() { return SupportsSearchMode(kSearchModeWord); }
bool CDictionary::SupportsBackwardIndex() { return SupportsSearchMode(kSearchModeEndWord); }

bool CDictionary::SupportsKeywordIndex() {
  // All three are asked, whatever the first answer: readers count on it.
  const bool keyword = SupportsSearchMode(kSearchModeKeyword);
  const bool multi = SupportsSearchMode(kSearchModeMulti);
  const bool cross = SupportsSearchMode(kSearchModeCross);
  return keyword || multi || cross;
}

void CDictionary::GetHTML(uint32_t entryKey, const std::vector<uint32_t>& itemIds, bool markAnchor,
                          int lineHeight, std::string& headingText, std::string& html) {
  WorkBuffer buffer;
  EscapeTextWriter prefix(buffer.get(), kEscapeTextWorkSize);

  // The entries of these books that begin an item of the book's map do not
  // carry their heading line; it goes in front, bold, on a line of its own.
  if (textRules.headingBeforeItemStart && EntryNeedsHeading(entryKey)) {
    char heading[kHeadingBufferSize] = {};
    PrefillEmptyText(heading, sizeof heading);
    if (GetRawHeadWord(entryKey, heading, sizeof heading)) {
      const size_t length =
          EscapeTextLength(ByteView(heading, sizeof heading), textRules.bareSmallCaps);
      // 2 + at most 2058 + 2 + 10 bytes: always inside the work buffer.
      prefix.Escape(ESC_KEYWORD_IN);
      prefix.Raw(std::string_view(heading, length));
      prefix.Escape(ESC_KEYWORD_OUT);
      prefix.Newline();
    }
  }

  char* const write = buffer.get() + prefix.size();
  const int room = kEscapeTextWorkSize - static_cast<int>(prefix.size());
  PrefillEmptyText(write, static_cast<size_t>(room));
  {
    KeptItemIds = itemIds;
    struct ClearOnExit {
      std::vector<uint32_t>& ids;
      ~ClearOnExit() { ids.clear(); }
    } clear{KeptItemIds};
    ReadEntryText(entryKey, write, room);
  }

  RenderEscapeTextToHtml(*this, buffer.view(), markAnchor, lineHeight, html);
  buffer.Clear();

  headingText.clear();
  ExtractHeadingText(html, headingText);
  if (textRules.collapseBreakRuns) CollapseLineBreakRuns(html);
  AppendCopyrightFooter(displayName, html);
}

void CDictionary::GetPlainText(uint32_t itemId, std::u16string& out) {
  out.clear();
  WorkBuffer buffer;
  ReadEntryText(itemId, buffer.get(), kEscapeTextWorkSize);
  RenderEscapeTextToPlain(*this, buffer.view(), out);
  buffer.Clear();
}

const char* CDictionary::GetGaijiFolder(bool) { return nullptr; }

void CDictionary::EntryToPosition(uint32_t itemId, int32_t position[2]) {
  position[0] = 0;
  position[1] = static_cast<int32_t>(itemId);
}

int CDictionary::ReadEntryText(uint32_t itemId, char* buffer, int capacity) {
  int32_t start[2];
  EntryToPosition(itemId, start);
  const int32_t end[2] = {0, 0};
  if (capacity > 0) PrefillEmptyText(buffer, static_cast<size_t>(capacity));
  return TranslateText(start, end, nullptr, buffer, capacity);
}

void CDictionary::MakeLinkHtml(ByteView, std::string& html) { html += "[Link]"; }

void CDictionary::MakeMediaHtml(ByteView, std::string& html) { html += "[Multimedia Data]"; }

bool CDictionary::UsesRawHeadword(uint32_t) { return true; }

bool CDictionary::GetGaijiPicture(uint16_t, std::string&) { return false; }

bool CDictionary::SupportsSearchMode(int) { return false; }

int CDictionary::TranslateText(const int32_t*, const int32_t*, void*, char*, int) { return 0; }

bool CDictionary::IsShiftJisText() { return true; }

void CDictionary::GetHeadword(const int32_t*, char*, size_t) {}

bool CDictionary::FindEntryStart(const int32_t*, int32_t*) { return false; }

bool CDictionary::FindNextEntry(const int32_t*, int32_t*) { return false; }

void CDictionary::GetGaijiGlyph(GaijiGlyph&, uint8_t, uint8_t, bool) {}

bool CDictionary::FoldsAccents(const CSearchInfo& request) { return request.foldAccents; }
bool CDictionary::GetSearchOptionB(const CSearchInfo& request) { return request.toHiragana; }
bool CDictionary::GetSearchOptionC(const CSearchInfo& request) { return request.toKatakana; }

bool CDictionary::IsKanaKeySearch(const CSearchInfo& request) {
  if (request.language != 'j') return false;
  if (!request.kanaVariants) return false;
  return ContainsKana(request.key);
}

bool CDictionary::IgnoresSymbols(const CSearchInfo& request) { return request.ignoreSymbols; }

const std::string* CDictionary::FindGaijiReplacement(uint16_t, bool) { return nullptr; }

bool CDictionary::EntryNeedsHeading(uint32_t) { return false; }
