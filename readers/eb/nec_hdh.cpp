#include "readers/eb/nec_hdh.h"

#include <algorithm>

#include "dictionary/file_helpers.h"
#include "readers/eb/ebxa.h"

const NecHDHMember kNecHdhMembers[kNecHdhMemberCount] = {
    {"/INDEX/KANA.IDX", 2, 1400, 0x30, 0x01015540},
    {"/INDEX/HYOKI.IDX", 1402, 2426, 0x60, 0x01455540},
    {"/INDEX/ZKANA.IDX", 3828, 1659, 0x90, 0x01015540},
    {"/TITLE/ZKANA.TXT", 5487, 1453, 0x04, 0x01000000},
    {"/INDEX/ZHYOKI.IDX", 6940, 3196, 0x91, 0x01015540},
    {"/TITLE/ZHYOKI.TXT", 10136, 4119, 0x05, 0x01000000},
    {"/INDEX/KKANA.IDX", 14255, 1636, 0x70, 0x01455540},
    {"/TITLE/KKANA.TXT", 15891, 1453, 0x06, 0x01000000},
    {"/INDEX/KHYOKI.IDX", 17344, 3279, 0x71, 0x01015540},
    {"/TITLE/KHYOKI.TXT", 20623, 4288, 0x07, 0x01000000},
    {"/SEKAI/JOKEN1.TBL", 24911, 4468, 0x40, 0x01015540},
    {"/SEKAI/JOKEN2.TBL", 29379, 2343, 0x50, 0x01455540},
    {"/INDEX/JOKEN.IDX", 31722, 26095, 0x80, 0x01455540},
    {"/TITLE/JOKEN.TXT", 57817, 98076, 0x03, 0x01000000},
    {"/SEKAI/HONMON.DAT", 155893, 85693, 0x00, 0x01000000},
    {"/COPR/COPR.DAT", 241586, 1, 0x02, 0x01000000},
    {"/ABSTRACT/ABSTRACT.DAT", 241587, 99, 0x01, 0x01000000},
    {"/SEKAI/ZUHAN.DAT", 241686, 40631, 0xD0, 0x01000000},
    {"/GAIJI/GAI16.ZEN", 282317, 108, 0xF1, 0x01000000},
    {"/GAIJI/GAI24.ZEN", 282425, 245, 0xF3, 0x01000000},
    {"/GAIJI/GAI16.HAN", 282670, 6, 0xF2, 0x01000000},
    {"/GAIJI/GAI24.HAN", 282676, 15, 0xF4, 0x01000000},
};

bool DetectNecHDH(const char* folder) {
  if (!folder) return false;
  for (const NecHDHMember& m : kNecHdhMembers) {
    if (!FileExistsA((std::string(folder) + m.path).c_str())) return false;
  }
  return true;
}

CNecHDHReader::CNecHDHReader(const std::string& folder) {
  for (const NecHDHMember& m : kNecHdhMembers) files_.push_back({folder + m.path, m.startPage, m.pageCount});
}

CNecHDHReader::~CNecHDHReader() = default;

int64_t CNecHDHReader::GetSize() {
  const NecHDHFile& last = files_.back();
  return (int64_t{last.startPage} + last.pageCount) * kEbPageSize;
}

void CNecHDHReader::Read(void* buffer, int64_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (out && length > 0 && position_ >= 0) {
    const int64_t page = position_ / kEbPageSize + 1;
    const int64_t offset = position_ % kEbPageSize;
    const auto member = std::find_if(files_.begin(), files_.end(), [&](const NecHDHFile& f) {
      return f.startPage <= page && page < int64_t{f.startPage} + f.pageCount;
    });
    if (member == files_.end()) return;
    platform::File file;
    if (!file.Open(member->path)) return;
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
  BookTypeCode = kBookTypeNecHdh;
  SetSingleByteText(false);
  for (const NecHDHMember& m : kNecHdhMembers) {
    indexDirectory.push_back({m.indexId, m.startPage, m.pageCount, static_cast<int>(m.extra)});
  }
  textFilePath = folder;
  pageReader = std::make_unique<CNecHDHReader>(folder);
  LoadGaiji();
}
