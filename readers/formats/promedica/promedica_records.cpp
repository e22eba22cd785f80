/*
 * Loads offset tables and splits term records into their fields. Loading keeps the offsets twice:
 * in record order, so Offset can index by number, and sorted without repeats, so RecordEnd can
 * search for the next start.
 */
#include "readers/formats/promedica/promedica_records.h"

#include <algorithm>

#include "platform/file.h"

bool PromedicaOffsetTable::Load(const std::string& path, uint32_t maxRecords) {
  offsets_.clear();
  sorted_.clear();
  platform::File file(path);
  if (!file.IsOpen()) return false;
  const int64_t size = file.SizeWhenOpened();
  if (size < 0) return false;
  // Whole records only: a 10-byte file gives 2 records, so 8 bytes are read.
  const uint64_t records = std::min<uint64_t>(static_cast<uint64_t>(size) / 4,
                                              std::min(maxRecords, kPromedicaMaxTableRecords));
  std::string bytes(static_cast<size_t>(records * 4), '\0');
  if (!bytes.empty() && !file.ReadExactAt(0, bytes.data(), bytes.size())) return false;
  Load(ByteView(bytes), maxRecords);
  return true;
}

void PromedicaOffsetTable::Load(ByteView bytes, uint32_t maxRecords) {
  const uint64_t records =
      std::min<uint64_t>(bytes.size() / 4, std::min(maxRecords, kPromedicaMaxTableRecords));
  offsets_.resize(static_cast<size_t>(records));
  for (size_t i = 0; i < offsets_.size(); ++i) offsets_[i] = LoadU32LE(bytes.data() + 4 * i);
  sorted_ = offsets_;
  std::sort(sorted_.begin(), sorted_.end());
  sorted_.erase(std::unique(sorted_.begin(), sorted_.end()), sorted_.end());
}

std::optional<uint32_t> PromedicaOffsetTable::Offset(uint32_t record) const {
  if (record >= offsets_.size()) return std::nullopt;
  return offsets_[record];
}

uint64_t PromedicaOffsetTable::RecordEnd(uint32_t offset, uint64_t fileSize) const {
  // Strictly greater, so records sharing an offset share an end: with offsets 0, 40, 40, 100,
  // offset 40 ends at 100.
  const auto next = std::upper_bound(sorted_.begin(), sorted_.end(), offset);
  if (next == sorted_.end()) return fileSize;
  // For an offset past fileSize the result is below that offset, so compare before subtracting.
  return std::min<uint64_t>(*next, fileSize);
}

PromedicaTermRecord ReadPromedicaTermRecord(ByteView record) {
  PromedicaTermRecord out;
  ByteCursor cursor(record);
  cursor.Skip(4);  // the head word: not read
  for (ByteView& field : out.fields) {
    const uint32_t length = cursor.U32LE();  // plain; the text bytes are scrambled
    field = cursor.Bytes(length);
    if (cursor.bad()) {
      // The failed field is left empty and uncounted; earlier fields stay usable.
      field = ByteView();
      return out;
    }
    ++out.complete;
  }
  const uint32_t link = cursor.U32LE();
  // A stored 0 stays distinct from an absent link word.
  if (!cursor.bad()) out.link = link;
  return out;
}
