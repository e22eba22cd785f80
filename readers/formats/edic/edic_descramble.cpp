#include "readers/formats/edic/edic_descramble.h"

#include "readers/base/transform_file.h"

std::function<uint32_t(uint32_t word, unsigned width)> g_edic_word_descrambler;

namespace {

void ApplyFunction(std::span<uint8_t> bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned width = bytes.size() - i >= 4 ? 4u : static_cast<unsigned>(bytes.size() - i);
    uint32_t word = 0;
    for (unsigned j = 0; j < width; ++j) word = (word << 8) | bytes[i + j];
    word = g_edic_word_descrambler(word, width);
    for (unsigned j = width; j-- > 0;) {
      bytes[i + j] = static_cast<uint8_t>(word);
      word >>= 8;
    }
    i += width;
  }
}

// A byte's substitution depends only on its place in the group, so the table
// is applied byte by byte: the short group's bytes take the first tables.
void ApplyTable(std::span<uint8_t> bytes, const std::string& table) {
  const auto* t = reinterpret_cast<const uint8_t*>(table.data());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = t[(i & 3) * 256 + bytes[i]];
}

TransformFileCache& WordTable() {
  static TransformFileCache table(kEdicWordTableFile, kEdicWordTableSize);
  return table;
}

}  // namespace

void DescrambleEdicWords(std::span<uint8_t> bytes) {
  if (bytes.empty()) return;
  if (g_edic_word_descrambler) {
    ApplyFunction(bytes);
    return;
  }
  if (const std::string* t = WordTable().Get()) ApplyTable(bytes, *t);
}

void PrepareEdicDescrambling() {
  if (!g_edic_word_descrambler) WordTable().Get();
}
