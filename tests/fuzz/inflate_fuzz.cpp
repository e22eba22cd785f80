// InflateBuffer, the zlib reader of the binary user dictionary and of the
// compressed formats to come: a stream whose size estimate, zero byte and
// output limit come from the input too. Both forms must agree.
//
// Input: 4 bytes of estimate, 3 bytes of output limit (little-endian), a
// flags byte (bit 0: add a zero byte), then the stream.
#include <cstdint>
#include <cstring>
#include <string>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput input(data, size);
  uint32_t estimate = 0, limit = 0;
  for (int i = 0; i < 4; ++i) estimate |= static_cast<uint32_t>(input.Byte()) << (8 * i);
  for (int i = 0; i < 3; ++i) limit |= static_cast<uint32_t>(input.Byte()) << (8 * i);
  const bool addNul = input.Byte() & 1;
  const std::string_view stream = input.Rest();

  uint64_t length = 0;
  const std::unique_ptr<char[]> raw =
      InflateBuffer(stream.data(), stream.size(), estimate, addNul, &length, limit);
  std::string text;
  const bool ok = InflateBuffer(ByteView(stream), estimate, text, limit);
  // The same stream gives the same bytes whichever form reads it.
  if (ok != (raw != nullptr) || (ok && (text.size() != length || std::memcmp(text.data(), raw.get(), length) != 0))) {
    __builtin_trap();
  }
  if (ok && addNul && raw[length] != 0) __builtin_trap();
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  auto input = [](uint32_t estimate, uint32_t limit, uint8_t flags, const std::string& stream) {
    std::string s;
    ByteWriter w(s);
    w.U32LE(estimate);
    w.U16LE(static_cast<uint16_t>(limit));
    w.U8(static_cast<uint8_t>(limit >> 16));
    w.U8(flags);
    return s + stream;
  };
  const std::string text = fixtures::BinaryDicRecord(fixtures::SyntheticTextItems(1, 5)[0]);
  const std::string z = fixtures::ZlibStream(text);
  sink("record", input(static_cast<uint32_t>(text.size()), 1u << 20, 1, z));
  sink("no-estimate", input(0, 1u << 20, 0, z));
  sink("limit-too-small", input(0, 16, 0, z));
  sink("cut-short", input(0, 1u << 20, 0, z.substr(0, z.size() / 2)));
  sink("large", input(1, 0xFFFFFF, 1, fixtures::ZlibStream(std::string(200000, 'a'))));
}
