#include "manager/gaiji_extraction.h"

#include <algorithm>
#include <cstdio>

#include "common/encoding.h"
#include "common/preferences.h"
#include "index/index_progress.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "readers/base/bitmap.h"

std::string GaijiGlyphBmp(const EB_Gaiji& glyph) {
  if (!glyph.bitmap || glyph.width <= 0 || glyph.height <= 0) return {};
  const auto width = static_cast<size_t>(glyph.width);
  const auto height = static_cast<size_t>(glyph.height);
  // The font's rows: 2 bytes for 8 dots (the second one padding), else as
  // many bytes as the dots need. They must lie within the glyph's bytes.
  const size_t row = width == 8 ? 2 : (width + 7) / 8;
  if (row * height > glyph.bytes) return {};
  const size_t stride = (width + 7) / 8;
  std::string rows;
  rows.reserve(stride * height);
  bool dot = false;
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < stride; ++x) {
      const uint8_t b = glyph.bitmap[y * row + x];
      // Bits past the width are not pixels; a clear pixel bit is a dot.
      const size_t bits = std::min<size_t>(8, width - 8 * x);
      const auto mask = static_cast<uint8_t>(0xFF << (8 - bits));
      if ((b & mask) != mask) dot = true;
      rows += static_cast<char>(b);
    }
  }
  if (!dot) return {};
  return EncodeMonochromeBmp(static_cast<uint32_t>(width), static_cast<uint32_t>(height), ByteView(rows));
}

bool ExtractGaijiBitmaps(CEBXA& book, const std::string& workingFolder) {
  bool ok = true;
  for (const auto& [folderName, narrow] : {std::pair{kNarrowGaijiFolder, true}, std::pair{kWideGaijiFolder, false}}) {
    const std::string folder = platform::JoinPath(workingFolder, folderName);
    ClearFolder(Utf8ToWide(folder));
    if (!platform::CreateDirectories(folder)) {
      ok = false;
      continue;
    }
    std::vector<EB_Gaiji> glyphs;
    book.CollectGaiji(glyphs, narrow);
    for (const EB_Gaiji& glyph : glyphs) {
      const std::string bmp = GaijiGlyphBmp(glyph);
      if (bmp.empty()) continue;
      char name[16];
      std::snprintf(name, sizeof name, "%04X.bmp", glyph.code);
      // The folder was emptied: each picture is a new file, made durable
      // with the folder at the end rather than one sync each.
      if (!platform::CreateUnsyncedFile(platform::JoinPath(folder, name), bmp)) ok = false;
      StepMainProgress(10);
    }
    if (!platform::SyncFolder(folder)) ok = false;
  }
  return ok;
}
