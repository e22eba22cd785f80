/*
 * Recognises a data file by its first 300 bytes: DetectCuralex3 reads them, ReadCuralex3Header
 * de-scrambles a copy and splits it into fields, and only then are magic and number compared. An
 * installed function takes precedence over the table file; with neither, the bytes pass through
 * unchanged.
 */
#include "readers/formats/curalex3/curalex3_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/transform_file.h"

std::function<void(std::span<uint8_t> header)> g_curalex3_header_descrambler;

namespace {
constexpr char kHeaderTableFile[] = "curalex3-header.bin";
}  // namespace

std::string Curalex3HeaderTablePath() { return TransformFilePath(kHeaderTableFile); }

std::optional<Curalex3ByteTable> ReadCuralex3HeaderTable(const std::string& path) {
  const std::optional<std::string> bytes = ReadTransformFile(path, Curalex3ByteTable().size());
  if (!bytes) return std::nullopt;
  Curalex3ByteTable table;
  std::memcpy(table.data(), bytes->data(), table.size());
  return table;
}

void DescrambleCuralex3Header(std::span<uint8_t> header) {
  if (g_curalex3_header_descrambler) {
    g_curalex3_header_descrambler(header);
    return;
  }
  static TransformFileCache table(kHeaderTableFile, Curalex3ByteTable().size());
  const std::string* t = table.Get();
  if (!t) return;
  // A uint8_t index cannot pass 255, so the 256-byte size asked of the cache keeps this lookup in
  // range.
  for (uint8_t& b : header) b = static_cast<uint8_t>((*t)[b]);
}

std::optional<uint64_t> ReadCuralex3Header(ByteView file, Curalex3Header& header) {
  std::array<uint8_t, Curalex3Header::kSize> raw{};
  const size_t got = std::min(file.size(), raw.size());
  if (got) std::memcpy(raw.data(), file.data(), got);
  // The zero padding is de-scrambled too, so after a short file the fields past its end hold
  // transformed zeros: with a table, table[0].
  DescrambleCuralex3Header(raw);

  ByteView view(raw.data(), raw.size());
  std::memcpy(header.magic, raw.data() + 0, sizeof header.magic);
  std::memcpy(header.unknown4, raw.data() + 4, sizeof header.unknown4);
  header.number = view.U32LE(8).value_or(0);
  std::memcpy(header.title, raw.data() + 12, sizeof header.title);
  std::memcpy(header.unknown268, raw.data() + 268, sizeof header.unknown268);

  if (got < raw.size()) return std::nullopt;
  // The magic is zero-terminated text; bounded to its own four bytes.
  if (std::memcmp(header.magic, "qmx", 4) != 0) return raw.size();
  return kCuralex3TablesOffset;
}

bool DetectCuralex3(const char* path, std::string& title) {
  if (path == nullptr) return false;
  std::string start;
  uint64_t size = 0;
  if (!platform::ReadFileStart(path, Curalex3Header::kSize, start, size)) return false;
  Curalex3Header header;
  if (!ReadCuralex3Header(ByteView(start), header)) return false;
  // A full header without the magic still returns an offset (300), so a returned value alone does
  // not prove the format.
  if (std::memcmp(header.magic, "qmx", 4) != 0 || header.number != 1) return false;
  // The title ends at its first zero byte, or fills the whole field.
  std::string_view sjis(header.title, sizeof header.title);
  // With no zero byte, find gives npos and substr keeps all 256 bytes.
  sjis = sjis.substr(0, sjis.find('\0'));
  CodePageToUtf8(sjis, title, Cp932);
  return true;
}
