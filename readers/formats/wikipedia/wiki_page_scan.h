// The page scan of the index run: where the pages of a dump lie and what
// their titles are, found in one pass over the dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/file.h"

// One page found in the dump.
struct WikiPageSpan {
  uint64_t offset = 0;  // the "<" of "<page>"
  uint64_t length = 0;  // through the ">" of the page's "</page>"
  bool hasTitle = false;
  std::string_view rawTitle;  // between "<title>" and "</title>", as stored
};

// The title of a page's first bytes: what lies between its first "<title>"
// and the first "</title>" after it. False when either is missing.
bool FindWikiTitle(std::string_view page, std::string_view& rawTitle);

// The size of one read of the scan.
inline constexpr size_t kWikiScanChunk = 1024000;

// Reads the dump front to back in chunks of chunkSize bytes (at least 64),
// each after the first overlapping the last 6 bytes of the one before, so
// that a "<page>" or "</page>" cut by a chunk boundary is found whole (and
// a "<page>" found twice counts once). Every "</page>" is paired with the
// first "<page>" before it that is not paired yet; an end without one is
// passed over. Each page goes to onPage in dump order, with the title found
// within its first `titleWindow` bytes: the first "<title>" and the first
// "</title>" after it, both inside that window and inside the page. The
// title view is valid during the call only. False when a read fails (the
// dump is shorter than size) or onPage returns false. cutInsidePage, when
// given, is set when the last "<page>" has no "</page>" after it: the dump
// ends inside that page, which reaches no onPage.
bool ScanWikiPages(const platform::File& dump, uint64_t size, uint32_t titleWindow,
                   const std::function<bool(const WikiPageSpan&)>& onPage,
                   size_t chunkSize = kWikiScanChunk, bool* cutInsidePage = nullptr);
