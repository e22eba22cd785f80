// "entry.dat" and "hw.dat": the heading positions the book's indexes pair
// with each text position, written by the manager's index run and read back
// for the headings of the result lists.
#include <algorithm>
#include <cstring>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "readers/eb/ebxa.h"

namespace {

constexpr uint64_t kMaxEntryListBytes = 256ull << 20;
// The plain-text heading: its first line, at most this many UTF-16 units.
constexpr size_t kMaxPlainHeading = 512;

// Copies text zero-terminated into buffer, cut to what it holds.
void CopyTerminated(std::string_view text, char* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  const size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void WriteEmptyText(char* buffer, size_t capacity) {
  if (!buffer || capacity < 2) return;
  buffer[0] = 0;
  buffer[1] = static_cast<char>(ESC_END);
}

}  // namespace

bool CEBXA::MakeEntryFiles(const EBPositionMap& positions, const std::string& folder) {
  if (positions.empty()) return true;
  platform::AtomicFile entries(folder + "/" + kEntryListFile);
  platform::AtomicFile headings(folder + "/" + kHeadwordFile);
  if (!entries.Open() || !headings.Open()) return false;
  for (const auto& [text, list] : positions) {
    // entry.dat: the text position and where its record starts in hw.dat;
    // hw.dat: the count of heading positions, then the positions.
    if (headings.written() > UINT32_MAX) return false;
    entries.WriteU32LE(text);
    entries.WriteU32LE(static_cast<uint32_t>(headings.written()));
    headings.WriteU32LE(static_cast<uint32_t>(list.size()));
    for (uint32_t heading : list) headings.WriteU32LE(heading);
    if (!entries.ok() || !headings.ok()) return false;
    StepMainProgress(10000);
  }
  return platform::CommitAll({&entries, &headings});
}

void CEBXA::LoadEntryList() {
  std::string bytes;
  if (!platform::ReadFile(dataDir + "/" + kEntryListFile, bytes, kMaxEntryListBytes)) return;
  entryList.Add(ByteView(bytes));
  // Without the file every listed heading reads as none.
  if (!platform::ReadFile(dataDir + "/" + kHeadwordFile, bytes, kMaxEntryListBytes)) bytes.clear();
  entryList.ReadHeadings(ByteView(bytes));
}

bool CEBXA::GetRawHeadWord(uint32_t itemId, char* buffer, size_t capacity) {
  if (const EbEntry* entry = entryList.Find(itemId)) {
    // Its heading record names no heading (a count of 0, or a record that
    // is not there whole: a file cut short, an offset past its end).
    if (!entry->hasHeading) {
      WriteEmptyText(buffer, capacity);
      return false;
    }
    int32_t position[2];
    EntryToPosition(entry->heading, position);
    WriteEmptyText(buffer, capacity);
    GetHeadword(position, buffer, capacity);
    return true;
  }

  // No entry: the first line of the item's plain text, else the title.
  std::u16string text;
  GetPlainText(itemId, text);
  const size_t begin = text.find_first_not_of(u'\n');
  if (begin == std::u16string::npos) {
    CopyTerminated(displayName, buffer, capacity);
    return false;
  }
  std::u16string_view line(text);
  line = line.substr(begin);
  line = line.substr(0, std::min(line.find(u'\n'), kMaxPlainHeading));
  CopyTerminated(WideToUtf8(line), buffer, capacity);
  return false;
}
