// The Curalex3 (qmx) data file header, its replaceable de-scrambling, and the
// probe that reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "common/byte_view.h"

// The 300-byte header at the start of a Curalex3 data file, de-scrambled.
struct Curalex3Header {
  static constexpr size_t kSize = 300;
  char magic[4] = {};       // offset 0: "qmx" and a zero byte
  uint8_t unknown4[4] = {}; // offset 4: not used
  uint32_t number = 0;      // offset 8: u32 LE; 1 in every file the reader takes
  char title[256] = {};     // offset 12: Shift-JIS, ended by a zero byte (or not)
  uint8_t unknown268[32] = {};  // offset 268: not used
};

// The product's de-scrambling of the header is not known here. It is one
// replaceable transform over the 300 header bytes, applied in place. A
// test's synthetic transform is installed here; while it is unset the
// substitution table file below is used when present, else nothing changes.
extern std::function<void(std::span<uint8_t> header)> g_curalex3_header_descrambler;

// The transform as a data file: exactly 256 bytes, a substitution table
// (each header byte b becomes table[b], whatever its offset). The file is
// $XDG_DATA_HOME/quillmarsh/transforms/curalex3-header.bin, where
// XDG_DATA_HOME defaults to ~/.local/share (a relative value is ignored).
using Curalex3ByteTable = std::array<uint8_t, 256>;
std::string Curalex3HeaderTablePath();
// The table in the file at path; nothing when it is missing, unreadable or
// not exactly 256 bytes long.
std::optional<Curalex3ByteTable> ReadCuralex3HeaderTable(const std::string& path);

// Applies g_curalex3_header_descrambler when set; otherwise the table of
// Curalex3HeaderTablePath() when that file is there (read again only when
// the path changes); otherwise leaves the bytes as they are.
void DescrambleCuralex3Header(std::span<uint8_t> header);

// Where the container's tables begin in a file whose header carries "qmx".
inline constexpr uint64_t kCuralex3TablesOffset = 1748;

// De-scrambles the 300 bytes at the start of `file` (the data file's first
// bytes) into header. Returns where reading goes on: the tables offset when
// the magic is "qmx", else the byte after the header. Nothing when fewer
// than 300 bytes are there; the header then holds what there was, zeros
// after it, de-scrambled.
std::optional<uint64_t> ReadCuralex3Header(ByteView file, Curalex3Header& header);


// True when the de-scrambled 300-byte header of the data file carries the
// magic "qmx" and the number 1; title (UTF-8, from the header's Shift-JIS)
// is written on success only.
bool DetectCuralex3(const char* path, std::string& title);
