#include "readers/formats/promedica/promedica_descramble.h"

#include <string>

#include "readers/base/transform_file.h"

std::function<uint8_t(uint8_t stored)> g_promedica_byte_descrambler;

PromedicaByteTransform PromedicaByteTransform::Current() {
  PromedicaByteTransform t;
  if (g_promedica_byte_descrambler) {
    // A plain function's table is made once, not once per record.
    using Plain = uint8_t (*)(uint8_t);
    static Plain cachedFor = nullptr;
    static PromedicaByteTransform cached;
    const Plain* plain = g_promedica_byte_descrambler.target<Plain>();
    if (plain && *plain == cachedFor) return cached;
    for (size_t b = 0; b < t.table_.size(); ++b) {
      t.table_[b] = g_promedica_byte_descrambler(static_cast<uint8_t>(b));
    }
    t.identity_ = false;
    if (plain) {
      cachedFor = *plain;
      cached = t;
    }
    return t;
  }
  for (size_t b = 0; b < t.table_.size(); ++b) t.table_[b] = static_cast<uint8_t>(b);
  static TransformFileCache file(kPromedicaByteTableFile, kPromedicaByteTableSize);
  if (const std::string* table = file.Get()) {
    for (size_t b = 0; b < t.table_.size(); ++b) t.table_[b] = static_cast<uint8_t>((*table)[b]);
    t.identity_ = false;
  }
  return t;
}

void PromedicaByteTransform::Apply(std::span<uint8_t> bytes) const {
  if (identity_) return;
  // Whole records pass through here: eight bytes a step, so the loop's own
  // test is paid once per eight lookups.
  uint8_t* p = bytes.data();
  uint8_t* const end = p + bytes.size();
  for (; end - p >= 8; p += 8) {
    p[0] = table_[p[0]];
    p[1] = table_[p[1]];
    p[2] = table_[p[2]];
    p[3] = table_[p[3]];
    p[4] = table_[p[4]];
    p[5] = table_[p[5]];
    p[6] = table_[p[6]];
    p[7] = table_[p[7]];
  }
  for (; p != end; ++p) *p = table_[*p];
}

void DescramblePromedicaBytes(std::span<uint8_t> bytes) {
  if (!bytes.empty()) PromedicaByteTransform::Current().Apply(bytes);
}
