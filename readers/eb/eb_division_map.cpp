// "divmap.dat" of an EB book: the division of its text into items, made at
// index time from the body's keyword lines or from the positions its indexes
// lead to, with the menu pages and the copyright page as items of their own.
#include <algorithm>
#include <cstring>
#include <map>

#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "readers/eb/ebxa.h"

namespace {

// The body is read 100 pages at a time, with one page more so that a code
// that begins near the end of a step is read whole.
constexpr int64_t kScanStep = 100 * kEbPageSize;
constexpr int64_t kScanRead = kScanStep + kEbPageSize;

}  // namespace

DivisionMapResult CEBXA::WriteDivisionMap(const EBPositionMap& positions, const std::string& folder,
                                          int bodyDividing) {
  std::map<uint32_t, uint32_t> division;
  std::vector<uint32_t> starts;
  const int step = IsShiftJisText() ? 2 : 1;
  // A damaged directory may name areas far beyond the data behind the page
  // reader; scans stop where that data ends.
  const int64_t streamSize = StreamSize();
  auto scanEnd = [&](const EBIndex& area) { return std::min(area.End(), area.Start() + streamSize); };

  // Reads [s, e) a step at a time, each with one page more so that a code
  // near a step's end is read whole, and gives scan each step: the buffer,
  // the stream position of its first byte, the bytes to scan, the bytes
  // read. The walk ends early after a step of zeros.
  std::vector<uint8_t> buffer;
  auto scanSteps = [&](int64_t s, int64_t e, auto&& scan) {
    buffer.resize(static_cast<size_t>(std::min<int64_t>(kScanRead, std::max<int64_t>(e - s, 0))));
    for (int64_t o = s; o < e; o += kScanStep) {
      const bool last = o + kScanRead >= e;
      const size_t readLength = static_cast<size_t>(last ? e - o : kScanRead);
      const size_t scanLength = static_cast<size_t>(last ? e - o : kScanStep);
      ReadStream(o, buffer.data(), readLength);
      scan(o, scanLength, readLength);
      if (last || !HoldsData(buffer.data(), readLength)) break;
    }
  };

  // Items from the body: a new item at each line that holds a keyword start
  // of the book's first keyword level.
  const EBIndex* body = FindIndexEntry(indexDirectory, 0x00);
  if (bodyDividing == 1 && body) {
    int64_t lineStart = body->Start();
    int level = -1;
    scanSteps(body->Start(), scanEnd(*body), [&](int64_t o, size_t scanLength, size_t readLength) {
      for (size_t i = 0; i < scanLength; i += step) {
        // On to the next code byte at a character's place (a double-byte
        // text's codes start at even places).
        const void* code = std::memchr(buffer.data() + i, 0x1F, scanLength - i);
        if (!code) break;
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(code) - buffer.data());
        if ((at - i) % static_cast<size_t>(step) != 0) {
          i = at + 1 - static_cast<size_t>(step);
          continue;
        }
        i = at;
        if (i + 1 >= readLength) continue;
        const uint8_t b1 = buffer[i + 1];
        const int64_t p = o + static_cast<int64_t>(i);
        if (b1 == 0x41 && i + 2 < readLength) {
          if (level < 0) level = buffer[i + 2];
          if (buffer[i + 2] == level) starts.push_back(static_cast<uint32_t>(lineStart));
        } else if (b1 == 0x0A) {
          lineStart = p + 2;
        } else if (b1 == 0x02 && i + 3 < readLength) {
          lineStart = buffer[i + 2] == 0x1F && buffer[i + 3] == 0x41 ? p + 2 : p;
        }
      }
      StepMainProgress(10000);
    });
    for (size_t i = 0; i + 1 < starts.size(); ++i) division[starts[i]] = starts[i + 1];
    if (!starts.empty()) division[starts.back()] = static_cast<uint32_t>(body->End());
  }

  // Otherwise items from the positions the indexes lead to; the last one
  // runs to the end of its area.
  if (starts.empty() && !positions.empty()) {
    for (auto it = positions.begin(); it != positions.end(); ++it) {
      const auto next = std::next(it);
      if (next != positions.end()) {
        division[it->first] = next->first;
      } else if (const EBIndex* area = FindIndexEntryAt(indexDirectory, it->first)) {
        division[it->first] = static_cast<uint32_t>(area->End());
      }
    }
  }
  DivisionMapResult result;
  result.items = !division.empty();

  // The menu pages and the pages their references lead to.
  if (HasMenu()) {
    for (int id : {0x01, 0x20}) {
      const EBIndex* menu = FindIndexEntry(indexDirectory, id);
      if (!menu) continue;
      uint32_t menuEnd = static_cast<uint32_t>(menu->End());
      std::vector<uint32_t> list;
      scanSteps(menu->Start(), scanEnd(*menu), [&](int64_t o, size_t scanLength, size_t readLength) {
        for (size_t i = 0; i < scanLength && i + 1 < readLength; i += step) {
          if (buffer[i] != 0x1F) continue;
          const uint32_t p = static_cast<uint32_t>(o + static_cast<int64_t>(i));
          switch (buffer[i + 1]) {
            case 0x02:  // text start
              list.push_back(p);
              break;
            case 0x63:  // end of a reference: its target's BCD address follows
              if (i + 8 <= readLength) list.push_back(BcdAddressToPosition(&buffer[i + 2]));
              break;
            case 0x03:  // text end: the last one ends the menu
              menuEnd = p + 2;
              break;
            default:
              break;
          }
        }
      });
      list.push_back(menuEnd);
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      for (size_t i = 0; i + 1 < list.size(); ++i) {
        if (list[i] != menuEnd && !division.count(list[i])) division[list[i]] = list[i + 1];
      }
      const uint32_t z = list.back();
      if (!division.count(z)) {
        int32_t from[2];
        int32_t next[2];
        EntryToPosition(z, from);
        if (FindNextEntry(from, next)) division[z] = EbBytePosition(next);
      }
    }
  }

  // The copyright page.
  const EBIndex* copyright = FindIndexEntry(indexDirectory, 0x02);
  if (!copyright && BookTypeCode == kBookTypeEpwing) copyright = FindIndexEntry(indexDirectory, 0x21);
  if (copyright) {
    const uint32_t start = static_cast<uint32_t>(copyright->Start());
    if (!division.count(start)) division[start] = static_cast<uint32_t>(copyright->End());
  }

  platform::AtomicFile file(folder + "/" + kDivisionMapFile);
  if (file.Open()) {
    for (const auto& [start, end] : division) {
      file.WriteU32LE(start);
      file.WriteU32LE(end);
    }
    result.written = file.Commit();
    // The items browsed so far came from the old file.
    if (result.written) itemMapLoaded = false;
  }
  return result;
}
