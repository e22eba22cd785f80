#include "readers/formats/roboword/roboword_support_text.h"

#include <algorithm>
#include <cstring>

#include "readers/base/transform_file.h"

RobowordSubstitution g_roboword_substitution = nullptr;

RobowordTable IdentityRobowordTable() {
  RobowordTable table;
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  return table;
}

RobowordTable RobowordSubstitutionTable() {
  RobowordTable table;
  if (g_roboword_substitution) {
    // The engine runs on one thread; the table is asked for once per entry.
    static RobowordSubstitution built = nullptr;
    static RobowordTable cached;
    if (built != g_roboword_substitution) {
      for (size_t i = 0; i < cached.size(); ++i) cached[i] = g_roboword_substitution(static_cast<uint8_t>(i));
      built = g_roboword_substitution;
    }
    return cached;
  }
  static TransformFileCache file(kRobowordSubstitutionFile, 256);
  if (const std::string* bytes = file.Get()) {
    std::memcpy(table.data(), bytes->data(), table.size());
    return table;
  }
  return IdentityRobowordTable();
}

namespace {

// Values below this are opcodes; the rest are output as they are.
constexpr uint8_t kFirstPlainValue = 30;

// One expander for both kinds of text; a key writes nothing for 2 and 28.
// With kToFirstZero it stops after the opcode that writes the first zero
// byte: a heading part or a key is read up to it, so what would follow can
// never be read. Until then the output holds no zero byte.
template <bool kKey, bool kToFirstZero = false>
size_t Expand(const RobowordTable& t, ByteView in, uint8_t* out, size_t capacity) {
  const uint8_t* p = in.data();
  const uint8_t* const end = p + in.size();
  size_t n = 0;  // the end of the output
  bool zero = false;  // a zero byte was written (kept for kToFirstZero only)
  auto back = [&](size_t k) -> uint8_t { return n >= k ? out[n - k] : 0; };
  auto put = [&](uint8_t b) {
    if (n < capacity) {
      out[n++] = b;
      if constexpr (kToFirstZero) zero |= b == 0;
    }
  };
  // `count` copies of b, as far as the output reaches.
  auto fill = [&](uint8_t b, size_t count) {
    const size_t k = std::min(count, capacity - n);
    if (k == 0) return;
    std::memset(out + n, b, k);
    n += k;
    if constexpr (kToFirstZero) zero |= b == 0;
  };
  while (p < end && n < capacity && !(kToFirstZero && zero)) {
    const uint8_t v = t[*p++];
    // Most values stand for themselves; they skip the opcode switch, a run
    // of them at a time (none is a zero byte, and the loop's test left room
    // for the first).
    if (v >= kFirstPlainValue) {
      out[n++] = v;
      while (p < end && n < capacity && t[*p] >= kFirstPlainValue) out[n++] = t[*p++];
      continue;
    }
    switch (v) {
      case 0: put(0x00); break;
      case 1: put(0x1B); break;
      case 2: if (!kKey) put(0x1C); break;
      case 3: break;
      case 4:  // a literal: the next byte's mapped value, so 0-29 can be data
        if (p >= end) return n;
        put(t[*p++]);
        break;
      case 5: case 6: case 7:
        fill(back(1), v - 4u);
        break;
      case 8: put(back(2)); break;
      case 9: case 10: case 11: case 12: case 13: case 14: {
        const int delta = v <= 11 ? v - 12 : v - 11;  // -3 .. -1, +1 .. +3, modulo 256
        put(static_cast<uint8_t>(back(1) + delta));
        break;
      }
      case 15: case 16: case 17: case 18: {
        if (end - p < 2) return n;
        const size_t count = std::min<size_t>(t[p[0]] + (v == 18 ? 1u : 0u), capacity - n);
        const int64_t distance = int64_t{t[p[1]]} - (v == 16 ? 1 : v == 17 ? 2 : 0);
        p += 2;
        // A block move: the source is taken as it stood before the copy, so
        // what lies before the start or past the old end reads 0. The part
        // in between lies wholly below the old end, where the copy writes
        // nothing: one memcpy.
        const int64_t oldEnd = static_cast<int64_t>(n);
        const int64_t from = oldEnd - distance;
        const size_t before = from < 0 ? std::min<size_t>(count, static_cast<size_t>(-from)) : 0;
        fill(0, before);
        const int64_t s = from + static_cast<int64_t>(before);
        const size_t inside =
            s < oldEnd ? std::min<size_t>(count - before, static_cast<size_t>(oldEnd - s)) : 0;
        if (inside) {
          std::memcpy(out + n, out + s, inside);
          n += inside;
        }
        fill(0, count - before - inside);
        break;
      }
      case 19:
        for (char c : {'[', '1', '3', ']'}) put(static_cast<uint8_t>(c));
        break;
      case 20: put(0x65); break;
      case 21: put(0x61); break;
      case 22: put(0x79); break;
      case 23: put(0x81); break;
      case 24: put(0xA2); break;
      case 25: put(0xC1); break;
      case 26: put(0xD3); break;
      case 27: put(back(1)); break;
      case 28: if (!kKey) put(0x0D); break;
      case 29: {
        if (p >= end) return n;
        const uint8_t count = t[*p++];
        fill(back(1), count);
        break;
      }
      default: put(v); break;  // not reached: values from 30 up are plain
    }
  }
  return n;
}

// Expands one heading part or key and returns the text up to its first
// zero byte (the expansion stops there; nothing past it is read).
template <bool kKey>
std::string_view ExpandPart(const RobowordTable& t, ByteView in, uint8_t (&buffer)[kRobowordPartBuffer]) {
  const size_t n = Expand<kKey, true>(t, in, buffer, kRobowordPartText);
  const auto* text = reinterpret_cast<const char*>(buffer);
  return std::string_view(text, ::strnlen(text, n));
}

}  // namespace

size_t ExpandRobowordText(const RobowordTable& table, ByteView in, uint8_t* out, size_t capacity) {
  return Expand<false>(table, in, out, capacity);
}

size_t ExpandRobowordKeyText(const RobowordTable& table, ByteView in, uint8_t* out,
                             size_t capacity) {
  return Expand<true>(table, in, out, capacity);
}

bool ReadRobowordEntry(CRWHeadWord& entry, const platform::File& file, uint64_t position,
                       const RobowordTable& table, RobowordParts parts) {
  entry.bodyPosition = 0;
  entry.indexWord.clear();
  entry.displayHeading.clear();
  entry.fallbackHeading.clear();
  // The header and the three parts behind it (each at most 255 bytes) in one read.
  uint8_t bytes[kRobowordEntryHeader + 3 * 255];
  const size_t got = file.ReadAt(position, bytes, sizeof bytes);
  if (got < kRobowordEntryHeader) return false;
  const ByteView view(bytes, got);
  entry.bodyPosition = LoadU32LE(bytes + 20);
  std::string* texts[3] = {&entry.indexWord, &entry.displayHeading, &entry.fallbackHeading};
  uint8_t buffer[kRobowordPartBuffer];
  uint64_t starts[3];
  uint64_t at = kRobowordEntryHeader;
  for (int i = 0; i < 3; ++i) {
    starts[i] = at;
    at += bytes[2 + i];
  }
  auto expand = [&](int i) {
    const uint8_t length = bytes[2 + i];
    if (length == 0) return;
    if (const auto part = view.Sub(starts[i], length)) texts[i]->assign(ExpandPart<false>(table, *part, buffer));
  };
  switch (parts) {
    case RobowordParts::kAll:
      for (int i = 0; i < 3; ++i) expand(i);
      break;
    case RobowordParts::kIndexWord:
      expand(0);
      break;
    case RobowordParts::kHeading:  // in the order Heading() takes them
      expand(1);
      if (entry.displayHeading.empty()) expand(0);
      if (entry.displayHeading.empty() && entry.indexWord.empty()) expand(2);
      break;
    case RobowordParts::kIndexWordAndHeading:
      expand(0);
      expand(1);
      if (entry.displayHeading.empty() && entry.indexWord.empty()) expand(2);
      break;
  }
  return true;
}

std::optional<uint32_t> ReadRobowordBodyPosition(const platform::File& file, uint64_t position) {
  uint8_t header[kRobowordEntryHeader];
  if (!file.ReadExactAt(position, header, sizeof header)) return std::nullopt;
  return LoadU32LE(header + 20);
}

RobowordBodyStatus ReadRobowordBody(const platform::File& file, uint64_t fileSize,
                                    uint64_t bodyPosition, const RobowordTable& table,
                                    std::vector<uint8_t>& text, size_t* given) {
  text.clear();
  if (given) *given = 0;
  if (bodyPosition > fileSize) return RobowordBodyStatus::kPastEnd;
  uint8_t head[kRobowordBodyHead];
  if (fileSize - bodyPosition < sizeof head || !file.ReadExactAt(bodyPosition, head, sizeof head)) {
    return RobowordBodyStatus::kDamaged;
  }
  const uint64_t compressed = LoadU32LE(head + 1);
  const uint64_t expanded = LoadU32LE(head + 5);
  // Both lengths are checked before anything is allocated.
  if (compressed > fileSize - bodyPosition - sizeof head) return RobowordBodyStatus::kDamaged;
  if (expanded > compressed * kRobowordMaxExpansion) return RobowordBodyStatus::kDamaged;
  // The body text is the first X bytes of the expansion; the rest of the
  // expansion could never be read, so the output stops there. The
  // compressed text is read behind them, into the same buffer, which a
  // caller that reads many bodies keeps: no allocation a body.
  const auto x = static_cast<size_t>(expanded);
  text.assign(x + static_cast<size_t>(compressed), 0);
  uint8_t* const input = text.data() + x;
  if (!file.ReadExactAt(bodyPosition + sizeof head, input, static_cast<size_t>(compressed))) {
    text.clear();
    return RobowordBodyStatus::kDamaged;
  }
  const size_t n = ExpandRobowordText(table, ByteView(input, static_cast<size_t>(compressed)), text.data(), x);
  text.resize(x);
  if (given) *given = n;
  return RobowordBodyStatus::kOk;
}

bool DecodeRobowordKey(CRWVicTable& entry, ByteView record, const RobowordTable& table) {
  const auto length = record.U8(0);
  const auto position = record.U32LE(1);
  if (!length || !position) return false;
  entry.keyLength = *length;
  entry.position = *position;
  const auto key = record.Sub(5, *length);
  if (!key) return false;
  uint8_t buffer[kRobowordPartBuffer];
  entry.key.clear();
  for (char c : ExpandPart<true>(table, *key, buffer)) {
    if (static_cast<uint8_t>(c) >= 0x20) entry.key.push_back(c);
  }
  return true;
}
