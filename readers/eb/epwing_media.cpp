// Graphics, sounds and movies of EPWING books: reading them from the text
// and media files, naming them in entry pages, and writing the files that
// the names stand for.
#include <algorithm>
#include <cstdio>

#include "common/japanese.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/bitmap.h"
#include "readers/eb/epwing.h"

namespace {

// Media kinds of the escapes the translator writes for EPWING books.
constexpr uint8_t kWaveSound = 0x1C;
constexpr uint8_t kNamedSound = 0x22;
constexpr uint8_t kMonoGraphic = 0x24;
constexpr uint8_t kColorGraphic = 0x25;
constexpr uint8_t kMovie = 0x27;

constexpr char kMovieLabel[] = "[動画]";
// The sound format chunk is looked for in this much of the sound area.
constexpr int64_t kWaveFormatScan = 4096;
// A movie is copied whole; larger files are not taken.
constexpr uint64_t kMaxMovieBytes = 1ull << 30;

// The byte position of a 6-byte position (4 BCD bytes page, 2 offset), in
// 64 bits so that page 0 or a huge page cannot wrap; -1 for page 0.
int64_t Position64(const unsigned char* six) {
  const int64_t page = BcdToInt(six, 4);
  if (page < 1) return -1;
  return (page - 1) * kEbPageSize + BcdToInt(six + 4, 2);
}

void AppendHex(ByteView bytes, std::string& out) {
  char pair[3];
  for (uint8_t b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
}

// One JIS X 0208 character of a name as the byte of its half-width form
// (the lead byte for a character that has none).
char HalfWidthByte(uint8_t high, uint8_t low) {
  unsigned char lead = high;
  unsigned char trail = low;
  JisToSjisChar(lead, trail);
  unsigned char mark = 0;
  return static_cast<char>(FullToHalfWidthChar(lead, trail, mark));
}

void AppendU32LE(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

}  // namespace

// --- Reading ---------------------------------------------------------------

void CEPWING::ReadWaveFormat() {
  waveFormat.clear();
  const EBIndex* area = FindIndexEntry(indexDirectory, kEpwingSoundArea);
  if (!area && dynamic_cast<CNewSSReader*>(pageReader.get())) return;
  std::unique_ptr<CFileReader> reader = OpenMediaReader(area);
  if (!reader) return;
  const int64_t start = area ? area->Start() : 0;
  const int64_t n = std::clamp<int64_t>(reader->GetSize() - start, 0, kWaveFormatScan);
  std::string bytes(static_cast<size_t>(n), '\0');
  reader->Seek(start);
  reader->Read(bytes.data(), n);
  reader->Close();
  // The first "fmt " with its length L: the chunk is its name, the length
  // and L bytes, kept only when all of them were read.
  const size_t hit = bytes.find("fmt ");
  if (hit == std::string::npos) return;
  const auto length = ByteView(bytes).U32LE(hit + 4);
  if (!length || uint64_t{*length} + 8 > bytes.size() - hit) return;
  waveFormat = bytes.substr(hit, *length + 8);
}

std::string CEPWING::ReadMonoGraphic(const unsigned char* position, int height, int width) {
  // Sizes come from the book's text: out of reach, or not inside the text
  // file, the graphic is not there.
  if (height <= 0 || width <= 0 || static_cast<uint32_t>(height) > kMaxBitmapSide ||
      static_cast<uint32_t>(width) > kMaxBitmapSide || uint64_t(height) * uint64_t(width) > kMaxBitmapPixels) {
    return {};
  }
  const int64_t at = Position64(position);
  const int64_t n = int64_t{height} * width / 8;
  if (at < 0 || n == 0 || at + n > StreamSize()) return {};
  std::string data(static_cast<size_t>(n), '\0');
  ReadStream(at, reinterpret_cast<uint8_t*>(data.data()), data.size());
  // The book's rows are width / 8 bytes each, a set bit a dot; the result
  // inverts every bit and pads each row to whole 16-bit words.
  if (width % 16 == 0) {
    for (char& c : data) c = static_cast<char>(~c);
    return data;
  }
  const size_t source = static_cast<size_t>(width / 8);
  const size_t row = static_cast<size_t>(width / 16) * 2 + 2;
  std::string rows(static_cast<size_t>(height) * row, '\xFF');
  for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
    for (size_t x = 0; x < source; ++x) rows[y * row + x] = static_cast<char>(~data[y * source + x]);
  }
  return rows;
}

bool CEPWING::ReadColorGraphic(const unsigned char* position, std::string& out) {
  out.clear();
  if (TextHint() != kEpwingPlainFile) return ReadColorGraphicFile(position, out);
  const int64_t at = Position64(position);
  const int64_t size = StreamSize();
  if (at < 0 || at >= size) return false;
  uint8_t head[11];
  ReadStream(at, head, sizeof head);
  if (IsJpegStart(ByteView(head, sizeof head), 0)) {
    if (quirks.hidesJpegGraphics) return false;
    // The stream runs to the first FF D9; a start pattern met before it
    // begins the picture anew.
    const int64_t n = std::min<int64_t>(kColorGraphicScanBytes, size - at);
    std::string data(static_cast<size_t>(n), '\0');
    ReadStream(at, reinterpret_cast<uint8_t*>(data.data()), data.size());
    const ByteView view(data);
    const size_t limit = std::min<size_t>(data.size(), kColorGraphicScanBytes - 2);
    size_t start = 0;
    for (size_t i = 0; i < limit; ++i) {
      if (IsJpegStart(view, i)) {
        start = i;
      } else if (i + 1 < data.size() && view.data()[i] == 0xFF && view.data()[i + 1] == 0xD9) {
        out = data.substr(start, i + 2 - start);
        return true;
      }
    }
    return false;
  }
  // An 8-byte header whose bytes 4 to 7 give the length (u32 LE), then the
  // data, all of which must lie in the text file.
  const uint32_t length = ByteView(head, sizeof head).U32LE(4).value_or(0);
  if (length == 0 || at + 8 + int64_t{length} > size) return false;
  out.resize(length);
  ReadStream(at + 8, reinterpret_cast<uint8_t*>(out.data()), out.size());
  return true;
}

bool CEPWING::ReadColorGraphicFile(const unsigned char* position, std::string& out) {
  out.clear();
  if (textFilePath.empty()) return false;
  std::string path = textFilePath;
  path.back() = 'G';
  platform::File file;
  if (!file.Open(path)) return false;
  // 4 bytes not read, the length (u32 LE), the data, inside the file.
  const int64_t at = Position64(position);
  uint8_t length[4];
  if (at < 0 || !file.ReadExactAt(static_cast<uint64_t>(at) + 4, length, sizeof length)) return false;
  const uint32_t n = *ByteView(length, sizeof length).U32LE(0);
  if (n == 0 || at + 8 + int64_t{n} > file.Size()) return false;
  out.resize(n);
  if (!file.ReadExactAt(static_cast<uint64_t>(at) + 8, out.data(), n)) {
    out.clear();
    return false;
  }
  return true;
}

bool CEPWING::ReadSound(const int32_t position[2], int64_t length, std::string& out) {
  out.clear();
  std::unique_ptr<CFileReader> reader = OpenMediaReader(FindIndexEntry(indexDirectory, kEpwingSoundArea));
  if (!reader) return false;
  const int64_t at = (int64_t{position[0]} - 1) * kEbPageSize + position[1];
  if (position[0] < 1 || length <= 0 || at + length > reader->GetSize()) return false;
  out.resize(static_cast<size_t>(length));
  reader->Seek(at);
  reader->Read(out.data(), length);
  reader->Close();
  return true;
}

// --- Names in entry pages --------------------------------------------------

void CEPWING::MakeMediaHtml(ByteView operands, std::string& html) {
  html.clear();
  const uint8_t kind = operands.U8(0).value_or(0);
  const ByteView d = operands.Sub(2, operands.U8(1).value_or(0)).value_or(ByteView());
  // The reader's part of the file name: its mark, then key and extension.
  std::string name;
  const auto ref = [&] { return MakeMediaRef(code, name); };
  switch (kind) {
    case kColorGraphic: {
      const auto at = d.Sub(12, 6);
      std::string data;
      if (!at || !ReadColorGraphic(at->data(), data)) return;
      name = "_0";
      AppendHex(*at, name);
      if (data.starts_with("BM")) {
        name += ".bmp";
      } else if (IsJpegStart(ByteView(data), 0)) {
        name += ".jpg";
      }
      AppendTempImageTag(ref(), html);
      return;
    }
    case kMonoGraphic: {
      const auto sizeAndPlace = d.Sub(2, 14);
      if (!sizeAndPlace) return;
      name = "_1";
      AppendHex(*sizeAndPlace, name);
      name += ".bmp";
      AppendTempImageTag(ref(), html);
      return;
    }
    case kWaveSound: {
      const auto range = d.Sub(4, 12);
      if (GetWaveFormatSize() == 0 || !range) return;
      name = "_S";
      AppendHex(*range, name);
      name += ".wav";
      AppendTempSoundLink(ref(), html, nullptr);
      return;
    }
    case kNamedSound: {
      if (d.size() < 16) return;
      name = "_9";
      for (size_t i = 0; i < 16; i += 2) name += HalfWidthByte(d.data()[i], d.data()[i + 1]);
      name += ".wav";
      AppendTempSoundLink(ref(), html, nullptr);
      return;
    }
    case kMovie: {
      // Up to twelve characters from byte 20, ended by a zero byte.
      if (d.size() < 22) return;
      name = "_M";
      for (size_t i = 20; i + 1 < d.size() && name.size() < 14; i += 2) {
        if (i > 20 && d.data()[i] == 0) break;
        name += HalfWidthByte(d.data()[i], d.data()[i + 1]);
      }
      name += ".mpg";
      AppendTempSoundLink(ref(), html, kMovieLabel);
      return;
    }
    default:
      return;  // kinds this book does not render show nothing
  }
}

// --- Writing the named files -----------------------------------------------

std::optional<std::string> CEPWING::ReadMediaBytes(const MediaRef& ref) {
  // Only the book's own media names: the mark's underscore is the name's
  // only one.
  const std::string media = MediaRefName(ref);
  if (media.size() < 2 || media.rfind('_') != 0) return std::nullopt;
  const char kind = media[1];
  const std::string_view body = std::string_view(media).substr(2);

  std::string bytes;
  switch (kind) {
    case '0': {
      // 12 hexadecimal digits, then ".jpg", ".bmp" or nothing.
      const std::string_view extension = body.size() > 12 ? body.substr(12) : std::string_view();
      if (!extension.empty() && extension != ".jpg" && extension != ".bmp") return std::nullopt;
      uint8_t at[6];
      if (!ParseHexBytes(body.substr(0, std::min<size_t>(12, body.size())), at, 6)) return std::nullopt;
      if (!ReadColorGraphic(at, bytes)) return std::nullopt;
      break;
    }
    case '1': {
      uint8_t data[14];
      if (!body.ends_with(".bmp") || !ParseHexBytes(body.substr(0, body.size() - 4), data, 14)) return std::nullopt;
      const uint32_t height = BcdToInt(data, 4);
      const uint32_t width = BcdToInt(data + 4, 4);
      if (height > kMaxBitmapSide || width > kMaxBitmapSide) return std::nullopt;
      const std::string rows = ReadMonoGraphic(data + 8, static_cast<int>(height), static_cast<int>(width));
      if (rows.empty()) return std::nullopt;
      // The rows come padded to 16-bit words; the file's rows are as many
      // bytes as the width needs.
      const size_t stride = (width + 7) / 8;
      const size_t row = rows.size() / height;
      std::string packed;
      packed.reserve(stride * height);
      for (size_t y = 0; y < height; ++y) packed.append(rows, y * row, stride);
      // A clear bit of the rows (a dot of the book's data) is black.
      bytes = EncodeMonochromeBmp(width, height, ByteView(packed));
      break;
    }
    case 'S': {
      uint8_t range[12];
      if (!body.ends_with(".wav") || !ParseHexBytes(body.substr(0, body.size() - 4), range, 12)) return std::nullopt;
      const int64_t start = int64_t{BcdToInt(range, 4)} * kEbPageSize + BcdToInt(range + 4, 2);
      const int64_t end = int64_t{BcdToInt(range + 6, 4)} * kEbPageSize + BcdToInt(range + 10, 2);
      const int32_t position[2] = {static_cast<int32_t>(BcdToInt(range, 4)),
                                   static_cast<int32_t>(BcdToInt(range + 4, 2))};
      std::string sound;
      // Without a media page reader, or with a range outside its file,
      // there is no sound and no file.
      if (end <= start || end - start > int64_t{UINT32_MAX} - 64 || !ReadSound(position, end - start, sound)) return std::nullopt;
      const auto n = static_cast<uint32_t>(sound.size());
      bytes = "RIFF";
      if (sound.starts_with("fmt")) {
        // The sound carries its own format and data chunks.
        AppendU32LE(bytes, n + 4);
        bytes += "WAVE";
      } else {
        AppendU32LE(bytes, static_cast<uint32_t>(waveFormat.size()) + n + 12);
        bytes += "WAVE";
        bytes += waveFormat;
        bytes += "data";
        AppendU32LE(bytes, n);
      }
      bytes += sound;
      break;
    }
    case '9':
      if (!FindSound(textFilePath, body, bytes)) return std::nullopt;
      break;
    case 'M': {
      // The movie of that name in the sub-book's "MOVIE" folder (beside its
      // "DATA" folder); the name was checked to be a plain file name.
      if (!body.ends_with(".mpg") || body.size() == 4) return std::nullopt;
      const size_t data = FindDataFolder(textFilePath);
      if (data == std::string::npos) return std::nullopt;
      const std::string source =
          textFilePath.substr(0, data) + "/MOVIE/" + std::string(body.substr(0, body.size() - 4));
      if (!platform::ReadFile(source, bytes, kMaxMovieBytes)) return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  return bytes;
}

// --- Sounds named by a number ----------------------------------------------

bool FindSound(const std::string& textFilePath, std::string_view name, std::string& out) {
  out.clear();
  const size_t slash = textFilePath.rfind('/');
  const std::string folder =
      (slash == std::string::npos ? std::string() : textFilePath.substr(0, slash + 1)) + "Sound/";
  std::string map;
  platform::File data;
  if (!platform::ReadFile(folder + "WaveFile.map", map, 64ull << 20) || !data.Open(folder + "SoundData")) {
    return false;
  }
  // The line "offset:length<TAB>number<CR><LF>" whose number field equals
  // the name's first eight characters read as hexadecimal.
  const long number = ParseHexLong(name.substr(0, 8));
  const std::string key = "\t" + std::to_string(number) + "\r\n";
  const size_t hit = map.find(key);
  if (hit == std::string::npos) return false;
  const size_t lineEnd = map.rfind("\r\n", hit);
  const size_t line = lineEnd == std::string::npos ? 0 : lineEnd + 2;
  const std::string_view fields = std::string_view(map).substr(line, hit - line);
  const size_t colon = fields.find(':');
  const long offset = ParseHexLong(fields.substr(0, colon));
  const long length = colon == std::string_view::npos ? 0 : ParseHexLong(fields.substr(colon + 1));
  // The range must lie inside "SoundData"; a length of 0 (or one that does
  // not read as a number) is no sound, and makes no empty file.
  if (offset < 0 || length <= 0 || offset + int64_t{length} > data.Size()) return false;
  out.resize(static_cast<size_t>(length));
  if (!data.ReadExactAt(static_cast<uint64_t>(offset), out.data(), out.size())) {
    out.clear();
    return false;
  }
  return true;
}
