#include "readers/formats/edic2/edic2_reader.h"

namespace {

// The fixed header of an item body.
constexpr uint32_t kHeaderSize = 21;
constexpr uint32_t kKeyAt = 4;   // 11 bytes: the header key
constexpr uint32_t kCodeAt = 18; // 3 bytes: the header code

}  // namespace

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC0) return -1;  // a continuation byte
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return -1;
}

bool CVREDIC2::ParseItemElements(const uint8_t* data, uint32_t length, std::vector<EDIC2_ITEM_ELEMENT>& out) {
  // Bytes 0 and 1: the markers 0B 09; a body too short for its header
  // fields is no item.
  if (data == nullptr || length < kHeaderSize || data[0] != 0x0B || data[1] != 0x09) return false;
  out.clear();
  const char* bytes = reinterpret_cast<const char*>(data);
  out.push_back({kEdic2HeaderKey, 0, std::string(bytes + kKeyAt, kEdic2KeySize)});
  out.push_back({kEdic2HeaderCode, 0, std::string(bytes + kCodeAt, 3)});

  uint32_t p = kHeaderSize;
  while (p < length) {
    // kind, attribute, count (and a multiplier when count > 127); a record
    // cut short ends the stream with what was read before it.
    const uint8_t kind = data[p];
    if (kind == 0) return true;
    if (length - p < 3) return true;
    const uint8_t attribute = data[p + 1];
    uint32_t count = data[p + 2];
    p += 3;
    if (count > 127) {
      if (p >= length) return true;
      count *= data[p++];
    }
    // Characters: at most `count`, up to a byte below 0x20 (the next
    // record's kind) or the body's end.
    const uint32_t start = p;
    for (uint32_t taken = 0; taken < count && p < length && data[p] >= 0x20; ++taken) {
      const int n = Utf8SequenceLength(data[p]);
      if (n < 0) return false;
      if (static_cast<uint32_t>(n) > length - p) {
        // The body ends inside the character: the text keeps what came before.
        if (p > start) out.push_back({kind, attribute, std::string(bytes + start, p - start)});
        return true;
      }
      p += static_cast<uint32_t>(n);
    }
    if (p > start) out.push_back({kind, attribute, std::string(bytes + start, p - start)});
  }
  return true;
}
