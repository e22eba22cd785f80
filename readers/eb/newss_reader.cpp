#include "readers/eb/newss_reader.h"

#include <algorithm>
#include <cstring>

#include "readers/eb/eb_types.h"

namespace {

constexpr int64_t kBlockTable = 64;  // the block table follows a 64-byte header
constexpr int64_t kWindow = 4080;
constexpr int kMaxIndexEntries = (kEbPageSize - 16) / 16;

}  // namespace

CNewSSReader::CNewSSReader() : indexPage_(new uint8_t[kEbPageSize]()) {}

CNewSSReader::~CNewSSReader() = default;

void CNewSSReader::Close() {
  file_.Close();
  openMember_ = kNone;
  DropBlocks();
}

void CNewSSReader::DropBlocks() {
  for (DecodedBlock& b : blocks_) b.member = kNone;
  failedBlocks_.clear();
  cachedMember_ = kNone;
  current_ = nullptr;
}

void CNewSSReader::SetFiles(const std::vector<NewSSFInfo>& files) {
  if (&files != &files_) files_ = files;
  Close();
  backedEnds_.assign(files_.size(), -1);
  size_ = -1;
}

int64_t CNewSSReader::BackedEnd(size_t member) {
  if (backedEnds_[member] >= 0) return backedEnds_[member];
  const NewSSFInfo& f = files_[member];
  platform::File file;
  // A member without its file backs nothing.
  if (!file.Open(f.path)) return backedEnds_[member] = 0;
  const int64_t blocks = std::max<int64_t>(file.Size() - kBlockTable, 0) / 4;
  backedEnds_[member] = std::min<int64_t>(f.end, int64_t{f.start} + blocks * kNewSSBlockSize);
  return backedEnds_[member];
}

int64_t CNewSSReader::GetSize() {
  // Every read asks it, so it is taken once per member list.
  if (size_ >= 0) return size_;
  int64_t size = 0;
  for (size_t i = 0; i < files_.size(); ++i) size = std::max(size, BackedEnd(i));
  return size_ = size;
}

void CNewSSReader::MakeIndexPage() {
  std::memset(indexPage_.get(), 0, kEbPageSize);
  int written = 0;
  for (const NewSSFInfo& f : files_) {
    if (f.start == 0) continue;
    if (written == kMaxIndexEntries) break;  // the page holds no more
    uint8_t* e = indexPage_.get() + 16 + 16 * written;
    const uint32_t page = static_cast<uint32_t>(f.start) / kEbPageSize + 1;
    // Offsets wrap in 32 bits (a damaged index can give any page numbers):
    // subtract them unsigned so the wrap is defined.
    const uint32_t count = (static_cast<uint32_t>(f.end) - static_cast<uint32_t>(f.start)) / kEbPageSize;
    e[0] = f.id;
    for (int i = 0; i < 4; ++i) {
      e[2 + i] = static_cast<uint8_t>(page >> (24 - 8 * i));
      e[6 + i] = static_cast<uint8_t>(count >> (24 - 8 * i));
    }
    ++written;
  }
  indexPage_[1] = static_cast<uint8_t>(written);
  blockStart_ = 0;
  cachedMember_ = kNone;
  current_ = indexPage_.get();
}

bool CNewSSReader::PrepareBlock() {
  if (position_ < kEbPageSize) {
    MakeIndexPage();
    return true;
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    const NewSSFInfo& f = files_[i];
    if (f.start <= position_ && position_ < f.end) return LoadBlock(i);
  }
  return false;
}

bool CNewSSReader::LoadBlock(size_t member) {
  const NewSSFInfo& f = files_[member];
  const int64_t block = (position_ - f.start) / kNewSSBlockSize;
  blockStart_ = block * kNewSSBlockSize + f.start;
  DecodedBlock* slot = &blocks_[0];
  for (DecodedBlock& b : blocks_) {
    if (b.member == member && b.block == block) {
      b.lastUse = ++useClock_;
      cachedMember_ = member;
      current_ = b.bytes.get();
      return true;
    }
    if (b.lastUse < slot->lastUse) slot = &b;
  }
  cachedMember_ = kNone;
  current_ = nullptr;
  // A block that failed once fails again: a damaged set would otherwise
  // read and allocate for it on every page a search or a scan touches.
  if (failedBlocks_.contains({member, block})) return false;
  ++blockReads_;
  std::vector<uint8_t> data;
  if (!ReadBlockRecord(member, block, data)) {
    failedBlocks_.insert({member, block});
    return false;
  }
  slot->member = kNone;
  if (!slot->bytes) slot->bytes.reset(new uint8_t[kNewSSDecodeBuffer]);
  std::memset(slot->bytes.get(), 0, kNewSSDecodeBuffer);
  DecodeLzss(data.data() + 1, data.size() - 1, data[0], slot->bytes.get());
  slot->member = member;
  slot->block = block;
  slot->lastUse = ++useClock_;
  cachedMember_ = member;
  current_ = slot->bytes.get();
  return true;
}

bool CNewSSReader::ReadBlockRecord(size_t member, int64_t block, std::vector<uint8_t>& data) {
  if (openMember_ != member) {
    file_.Close();
    openMember_ = kNone;
    if (!file_.Open(files_[member].path)) return false;
    openMember_ = member;
  }
  // The block's record: a u32 triple count, the fill byte, the triples. A
  // record that is not all there reads as zeros.
  uint8_t word[4];
  if (!file_.ReadExactAt(static_cast<uint64_t>(kBlockTable + 4 * block), word, 4)) return false;
  const uint64_t record = uint64_t{word[0]} << 24 | uint64_t{word[1]} << 16 | uint64_t{word[2]} << 8 | word[3];
  if (!file_.ReadExactAt(record, word, 4)) return false;
  const uint64_t count = uint64_t{word[0]} << 24 | uint64_t{word[1]} << 16 | uint64_t{word[2]} << 8 | word[3];
  // Every triple makes at least one byte: more than the buffer holds is no block.
  if (count > kNewSSDecodeBuffer) return false;
  data.resize(static_cast<size_t>(3 * count + 1));
  return file_.ReadExactAt(record + 4, data.data(), data.size());
}

size_t CNewSSReader::DecodeLzss(const uint8_t* triples, size_t size, uint8_t fill, uint8_t* out) {
  int64_t o = 0;
  const int64_t limit = static_cast<int64_t>(kNewSSDecodeBuffer);
  for (size_t i = 0; i + 3 <= size; i += 3) {
    const int64_t index = int64_t{triples[i]} * 16 + (triples[i + 1] >> 4);
    const int length = triples[i + 1] & 0x0F;
    if (o + length + 1 > limit) break;  // the block would overrun the buffer
    int64_t s = o - kWindow + index;
    for (int k = 0; k < length; ++k, ++s, ++o) {
      // Before the block: the fill byte; not yet written: zero.
      out[o] = s < 0 ? fill : (s < o ? out[s] : 0);
    }
    out[o++] = triples[i + 2];
  }
  return static_cast<size_t>(o);
}

void CNewSSReader::Read(void* buffer, int64_t length) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (!out) return;
  int64_t done = 0;
  while (done < length) {
    if (GetSize() <= position_) return;
    if (position_ < 0 || !PrepareBlock()) {
      std::memset(out + done, 0, static_cast<size_t>(length - done));
      return;
    }
    const int64_t offset = position_ - blockStart_;
    int64_t available = (position_ < kEbPageSize ? kEbPageSize : kNewSSBlockSize) - offset;
    // A member whose data ends inside the block: the read goes on in the
    // member that holds what follows.
    if (position_ >= kEbPageSize && cachedMember_ != kNone) {
      available = std::min<int64_t>(available, files_[cachedMember_].end - position_);
    }
    const int64_t n = std::min(available, length - done);
    std::memcpy(out + done, current_ + offset, static_cast<size_t>(n));
    done += n;
    position_ += n;
  }
}
