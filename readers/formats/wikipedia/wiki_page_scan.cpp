#include "readers/formats/wikipedia/wiki_page_scan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "index/index_progress.h"

namespace {

constexpr std::string_view kPageStart = "<page>";
constexpr std::string_view kPageEnd = "</page>";
// A chunk repeats this much of the one before: a "<page>" (6 bytes) cut by
// the boundary lies whole in the next chunk, and a "</page>" (7 bytes) cut
// there is not whole in this one.
constexpr size_t kOverlap = kPageStart.size();

}  // namespace

bool FindWikiTitle(std::string_view page, std::string_view& rawTitle) {
  constexpr std::string_view kTitleStart = "<title>";
  constexpr std::string_view kTitleEnd = "</title>";
  const size_t t = page.find(kTitleStart);
  if (t == std::string_view::npos) return false;
  const size_t u = page.find(kTitleEnd, t + kTitleStart.size());
  if (u == std::string_view::npos) return false;
  rawTitle = page.substr(t + kTitleStart.size(), u - t - kTitleStart.size());
  return true;
}

bool ScanWikiPages(const platform::File& dump, uint64_t size, uint32_t titleWindow,
                   const std::function<bool(const WikiPageSpan&)>& onPage, size_t chunkSize,
                   bool* cutInsidePage) {
  if (cutInsidePage) *cutInsidePage = false;
  chunkSize = std::max<size_t>(chunkSize, 64);
  std::vector<char> chunk(static_cast<size_t>(std::min<uint64_t>(chunkSize, size)));
  std::string pageStart;  // a page's first bytes when the chunk does not hold them
  std::deque<uint64_t> openStarts;  // "<page>"s not paired yet, in dump order
  bool anyStart = false, anyEnd = false;
  uint64_t lastStart = 0, lastEnd = 0;
  uint64_t base = 0;
  while (base < size) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(size - base, chunkSize));
    if (!dump.ReadExactAt(base, chunk.data(), count)) return false;
    const std::string_view text(chunk.data(), count);
    // Every "<" of the chunk, in order: starts and ends are met in dump order.
    for (size_t p = text.find('<'); p != std::string_view::npos; p = text.find('<', p + 1)) {
      const std::string_view at = text.substr(p);
      const uint64_t position = base + p;
      if (at.starts_with(kPageStart)) {
        // Found again in the overlap of the next chunk: once is enough.
        if (anyStart && position <= lastStart) continue;
        anyStart = true;
        lastStart = position;
        openStarts.push_back(position);
      } else if (at.starts_with(kPageEnd)) {
        anyEnd = true;
        lastEnd = position;
        if (openStarts.empty()) continue;
        WikiPageSpan page;
        page.offset = openStarts.front();
        openStarts.pop_front();
        page.length = position - page.offset + kPageEnd.size();
        const uint64_t window = std::min<uint64_t>(page.length, titleWindow);
        if (page.offset >= base && page.offset + window <= base + count) {
          page.hasTitle = FindWikiTitle(
              text.substr(static_cast<size_t>(page.offset - base), static_cast<size_t>(window)),
              page.rawTitle);
        } else {
          // The page began in an earlier chunk: its first bytes once more.
          pageStart.resize(static_cast<size_t>(window));
          if (!dump.ReadExactAt(page.offset, pageStart.data(), pageStart.size())) return false;
          page.hasTitle = FindWikiTitle(pageStart, page.rawTitle);
        }
        if (!onPage(page)) return false;
      }
    }
    if (base + count >= size) break;
    base += count - kOverlap;
    StepMainProgress(30);
  }
  if (cutInsidePage) *cutInsidePage = anyStart && (!anyEnd || lastStart > lastEnd);
  return true;
}
