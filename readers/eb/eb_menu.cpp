// A book's menu (area 0x01, else 0x20): pages of text whose references
// (1F 42 or 1F 43 label ... 1F 62 or 1F 63 and a 6-byte packed-BCD target)
// lead to places of the book, up to 1F 03; and its copyright page (area
// 0x02, in EPWING books also 0x21). Offered as search hits, as the viewer's
// menu items and as entries of the index run.
#include <algorithm>
#include <array>
#include <cstring>

#include "readers/eb/ebxa.h"

namespace {

// A menu page is read with the bytes of a target that begins at its end.
constexpr size_t kMenuRead = kEbPageSize + 10;

constexpr char16_t kMenuHeadword[] = u"メニュー検索";
constexpr char16_t kCopyrightHeadword[] = u"著作権";

// A menu page as the walk reads it: each byte taken by its offset is
// counted (g_eb_menu_bytes_taken), so that a walk that looks at every byte
// in turn shows beside one that is handed the next 1F by memchr.
class MenuPage {
 public:
  uint8_t* data() { return bytes_.data(); }
  const uint8_t& operator[](size_t j) const {
    g_eb_menu_bytes_taken.fetch_add(1, std::memory_order_relaxed);
    return bytes_[j];
  }

 private:
  std::array<uint8_t, kMenuRead> bytes_{};
};

}  // namespace

std::atomic<uint64_t> g_eb_menu_bytes_taken{0};

int CEBXA::ReadMenuEntries(const CSearchInfo&, CSearchResult& result) {
  const EBIndex* menu = FindIndexEntry(indexDirectory, 0x01);
  if (!menu) menu = FindIndexEntry(indexDirectory, 0x20);
  if (!menu) return 0;
  CDicData hit;
  hit.book = this;
  const int64_t size = StreamSize();
  MenuPage buffer;
  uint8_t previous = 0;
  const int64_t firstPage = static_cast<uint32_t>(menu->startPage);
  const int64_t endPage = firstPage + static_cast<uint32_t>(menu->pageCount);
  for (int64_t page = firstPage; page < endPage; ++page) {
    const int64_t at = (page - 1) * kEbPageSize;
    if (at < 0 || at >= size) break;  // a directory may name pages the book lacks
    const size_t read = static_cast<size_t>(std::min<int64_t>(kMenuRead, size - at));
    ReadStream(at, buffer.data(), read);
    const size_t scan = std::min<size_t>(read, kEbPageSize);
    // The code after a 1F; true at the end of the menu.
    const auto code = [&](size_t j) {
      const uint8_t b = buffer[j];
      if (b == 0x03) return true;
      if (b == 0x42 || b == 0x43) {
        hit.headingPage = static_cast<int>(page);
        hit.headingOffset = static_cast<int>(j + 1);
      } else if ((b == 0x62 || b == 0x63) && j + 6 < read) {
        // The target: 4 bytes of page, 2 of offset. One cut off by the
        // end of the book is no reference.
        hit.textPage = static_cast<int>(BcdToInt(&buffer[j + 1], 4));
        hit.textOffset = static_cast<int>(BcdToInt(&buffer[j + 5], 2));
        result.hits.push_back(hit);
      }
      return false;
    };
    if (previous == 0x1F && code(0)) return 0;
    // From one 1F to the next: a damaged directory may name a menu of
    // millions of empty pages, which must cost little more than reading them.
    const uint8_t* const begin = buffer.data();
    for (const uint8_t* p = begin; p < begin + scan;) {
      p = static_cast<const uint8_t*>(std::memchr(p, 0x1F, static_cast<size_t>(begin + scan - p)));
      if (!p) break;
      const size_t j = static_cast<size_t>(p - begin) + 1;
      if (j >= scan) break;  // its code begins the next page
      if (code(j)) return 0;
      p = begin + j;
    }
    previous = buffer[scan - 1];
  }
  return 0;
}

bool CEBXA::ReadCopyright(const CSearchInfo&, CSearchResult& result) {
  const EBIndex* copyright = FindIndexEntry(indexDirectory, 0x02);
  if (!copyright && BookTypeCode == kBookTypeEpwing) copyright = FindIndexEntry(indexDirectory, 0x21);
  if (!copyright) return false;
  CDicData hit;
  hit.book = this;
  hit.textPage = copyright->startPage;
  hit.mark = 1;
  result.hits.push_back(hit);
  return true;
}

void CEBXA::GetMenuItems(std::vector<VRSearchResultItem>& out) {
  const CSearchInfo request;
  CSearchResult menu;
  ReadMenuEntries(request, menu);
  for (const CDicData& hit : menu.hits) out.push_back({kMenuHeadword, id, hit.TextPosition()});
  CSearchResult copyright;
  if (ReadCopyright(request, copyright)) out.push_back({kCopyrightHeadword, id, copyright.hits[0].TextPosition()});
}

void CEBXA::CollectMenuEntries(EBPositionMap& positions) {
  const CSearchInfo request;
  CSearchResult menu;
  ReadMenuEntries(request, menu);
  for (const CDicData& hit : menu.hits) positions[hit.TextPosition()].push_back(hit.HeadingPosition());
}
