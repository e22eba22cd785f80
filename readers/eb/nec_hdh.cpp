/*
 * Serves the pages of the NEC HDH book from its member files and registers the book with CEBXA.
 * One table of page ranges drives both sides: the reader's constructor joins it with the member
 * paths, and SetUpNecHdh copies it into the index directory, so directory pages and reader pages
 * agree. Read maps the stream position to a page, the page to a member, and goes on across member
 * borders.
 */
#include "readers/eb/nec_hdh.h"

#include <algorithm>

#include "readers/eb/ebxa.h"

// The members' pages and directory entries, row by row as
// NecHdhMemberPaths() lists their files.
const NecHDHMember kNecHdhMembers[kNecHdhMemberCount] = {
    {2, 1400, 0x30, 0x01015540},
    {1402, 2426, 0x60, 0x01455540},
    {3828, 1659, 0x90, 0x01015540},
    {5487, 1453, 0x04, 0x01000000},
    {6940, 3196, 0x91, 0x01015540},
    {10136, 4119, 0x05, 0x01000000},
    {14255, 1636, 0x70, 0x01455540},
    {15891, 1453, 0x06, 0x01000000},
    {17344, 3279, 0x71, 0x01015540},
    {20623, 4288, 0x07, 0x01000000},
    {24911, 4468, 0x40, 0x01015540},
    {29379, 2343, 0x50, 0x01455540},
    {31722, 26095, 0x80, 0x01455540},
    {57817, 98076, 0x03, 0x01000000},
    {155893, 85693, 0x00, 0x01000000},
    {241586, 1, 0x02, 0x01000000},
    {241587, 99, 0x01, 0x01000000},
    {241686, 40631, 0xD0, 0x01000000},
    {282317, 108, 0xF1, 0x01000000},
    {282425, 245, 0xF3, 0x01000000},
    {282670, 6, 0xF2, 0x01000000},
    {282676, 15, 0xF4, 0x01000000},
};

CNecHDHReader::CNecHDHReader(const std::string& folder) {
  const auto paths = NecHdhMemberPaths();
  // Rows and paths are paired by position alone, so a differing count would tie files to the wrong
  // pages.
  if (paths.size() != kNecHdhMemberCount) return;
  for (size_t i = 0; i < kNecHdhMemberCount; ++i) {
    files_.push_back({folder + paths[i], kNecHdhMembers[i].startPage, kNecHdhMembers[i].pageCount});
  }
}

CNecHDHReader::~CNecHDHReader() = default;

int64_t CNecHDHReader::GetSize() {
  // Taking the last row is enough because the rows ascend without gaps: 282676 + 15 = 282691
  // pages.
  const NecHDHFile& last = files_.back();
  return (int64_t{last.startPage} + last.pageCount) * kEbPageSize;
}

void CNecHDHReader::Read(void* buffer, int64_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (out && length > 0 && position_ >= 0) {
    // Pages count from 1: position 2048 is page 2, the first of the first member, while position 0
    // is page 1 and ends the read.
    const int64_t page = position_ / kEbPageSize + 1;
    const int64_t offset = position_ % kEbPageSize;
    const auto member = std::find_if(files_.begin(), files_.end(), [&](const NecHDHFile& f) {
      return f.startPage <= page && page < int64_t{f.startPage} + f.pageCount;
    });
    if (member == files_.end()) return;
    platform::File file;
    if (!file.Open(member->path)) return;
    // Position 2869348 is page 1402 at offset 100, so it falls on byte 100 of the second member.
    const int64_t rel = (page - member->startPage) * kEbPageSize + offset;
    // What is left of the member; the rest of the read goes on in the next.
    const int64_t n = std::min(length, int64_t{member->pageCount} * kEbPageSize - rel);
    file.ReadAt(static_cast<uint64_t>(rel), out, static_cast<size_t>(n));
    position_ += n;
    out += n;
    length -= n;
  }
}

void CEBXA::SetUpNecHdh(const std::string& folder) {
  SetBookType(kBookTypeNecHdh);
  SetSingleByteText(false);
  for (const NecHDHMember& m : kNecHdhMembers) {
    indexDirectory.push_back({m.indexId, m.startPage, m.pageCount, static_cast<int>(m.extra)});
  }
  // The pages come from many files, so the folder stands here instead of one text file.
  textFilePath = folder;
  headingBytes.Forget();
  pageReader = std::make_unique<CNecHDHReader>(folder);
  LoadGaiji();
}
