// Pictures of EBXA and NEC HDH books: a graphic escape points at an image
// map, a run of codes that gives the picture's position and the areas laid
// over it; the picture is a JPEG stream kept byte for byte or a 1-bit
// picture of 256 x 200 pixels.
#include <algorithm>
#include <cstring>

#include "readers/eb/eb_media.h"
#include "readers/eb/ebxa.h"

namespace {

// A JPEG stream longer than this is not taken whole.
constexpr int64_t kMaxJpegBytes = 16ll << 20;
// The first read of a JPEG stream; it doubles while the end is not found.
constexpr int64_t kFirstJpegRead = 256 << 10;
// Where a stream whose markers do not parse is cut: at the next stream
// start after its first page, or short of the end of this much.
constexpr int64_t kUnparsedJpegRead = 200000;

// Operand bytes of the image-map codes; -1 for a code that ends the map,
// 0 for one without operands.
int ImageMapOperands(uint8_t code) {
  switch (code) {
    case 0x32:
    case 0x33:
    case 0x3F:
    case 0x42:
      return 4;
    case 0x45:
      return 2;
    case 0x36:
    case 0x51:
    case 0x52:
    case 0x5F:
    case 0x62:
      return 6;
    case 0x53:
      return 8;
    case 0x65:
      return -1;
    default:
      return 0;
  }
}

enum class JpegEnd { kFound, kNeedMore, kMalformed };

// Walks the marker segments of the stream (entropy-coded data after each
// start of scan) to its end-of-image marker; *length is then the stream's
// length. A thumbnail inside an application segment is passed over whole.
JpegEnd FindJpegEnd(ByteView data, size_t* length) {
  const uint8_t* d = data.data();
  const size_t n = data.size();
  size_t i = 2;  // after the start-of-image marker
  while (true) {
    if (i >= n) return JpegEnd::kNeedMore;
    if (d[i] != 0xFF) return JpegEnd::kMalformed;
    while (i < n && d[i] == 0xFF) ++i;  // fill bytes
    if (i >= n) return JpegEnd::kNeedMore;
    const uint8_t marker = d[i++];
    if (marker == 0xD9) {
      *length = i;
      return JpegEnd::kFound;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0x00 || marker == 0xD8) return JpegEnd::kMalformed;
    if (i + 2 > n) return JpegEnd::kNeedMore;
    const size_t segment = size_t{d[i]} << 8 | d[i + 1];
    if (segment < 2) return JpegEnd::kMalformed;
    i += segment;
    if (marker != 0xDA) continue;
    // Entropy-coded data: FF 00 is a data byte, FF D0-D7 a restart; any
    // other FF begins the next marker.
    while (true) {
      if (i + 1 >= n) return JpegEnd::kNeedMore;
      if (d[i] == 0xFF && d[i + 1] != 0x00 && !(d[i + 1] >= 0xD0 && d[i + 1] <= 0xD7)) break;
      ++i;
    }
  }
}

}  // namespace

bool IsJpegStart(ByteView data, size_t at) {
  const auto head = data.Sub(at, 11);
  if (!head) return false;
  const uint8_t* p = head->data();
  return p[0] == 0xFF && p[1] == 0xD8 && std::memcmp(p + 6, "JFIF", 5) == 0;
}

bool EbMedia::ReadImageMapAt(const unsigned char* bcd, XABmpInfo& info) {
  const int32_t position[2] = {static_cast<int32_t>(BcdToInt(bcd, 4)), static_cast<int32_t>(BcdToInt(bcd + 4, 2))};
  return ReadImageMap(position, info);
}

bool EbMedia::ReadImageMap(const int32_t position[2], XABmpInfo& info) {
  const EBIndex* area = book_.FindIndexEntryAt(book_.indexDirectory, EbBytePosition(position));
  if (!area || position[0] < 1 || position[1] < 0) return false;
  info.areas.clear();
  // The map's page and the one after it, unless its page ends the area.
  const int64_t page = position[0];
  const bool lastPage = page == int64_t{static_cast<uint32_t>(area->startPage)} + static_cast<uint32_t>(area->pageCount) - 1;
  uint8_t bytes[2 * kEbPageSize];
  const size_t read = lastPage ? kEbPageSize : 2 * kEbPageSize;
  book_.ReadStream((page - 1) * kEbPageSize, bytes, read);

  XABmpLinkInfo working;
  uint8_t markers = 0;
  for (size_t i = static_cast<size_t>(position[1]); i < read;) {
    if (bytes[i] != 0x1F) {
      ++i;
      continue;
    }
    // A code whose operands lie past what was read ends the map unfinished.
    if (i + 1 >= read) return false;
    const uint8_t code = bytes[i + 1];
    const int operands = ImageMapOperands(code);
    if (operands < 0) return true;
    if (i + 2 + static_cast<size_t>(operands) > read) return false;
    const uint8_t* op = bytes + i + 2;
    switch (code) {
      case 0x32:
      case 0x33:
      case 0x3F:
      case 0x42:
        working.x = static_cast<int32_t>(BcdToInt(op, 2));
        working.y = static_cast<int32_t>(BcdToInt(op + 2, 2));
        break;
      case 0x36:
        working.x = static_cast<int32_t>(BcdToInt(op, 2));
        working.y = static_cast<int32_t>(BcdToInt(op + 2, 2));
        working.raw[0] = op[4];
        working.raw[1] = op[5];
        if (op[5] == 0xFF) working.raw[2] = markers++;
        working.kind = 3;
        info.areas.push_back(working);
        break;
      case 0x51:
        info.page = static_cast<int32_t>(BcdToInt(op, 4));
        info.offset = static_cast<int32_t>(BcdToInt(op + 4, 2));
        break;
      case 0x52:
      case 0x5F:
      case 0x62:
        working.targetPage = static_cast<int32_t>(BcdToInt(op, 4));
        working.targetOffset = static_cast<int32_t>(BcdToInt(op + 4, 2));
        std::copy(op, op + 6, working.raw.begin());
        working.kind = code == 0x62 ? 0 : 1;
        info.areas.push_back(working);
        break;
      case 0x53:
        std::copy(op, op + 8, working.raw.begin());
        working.kind = 2;
        info.areas.push_back(working);
        break;
      default:
        break;
    }
    i += 2 + static_cast<size_t>(operands);
  }
  return false;
}

bool EbMedia::ReadPicture(const int32_t position[2], uint8_t* buffer, bool& isJpeg) {
  const uint32_t p = EbBytePosition(position);
  if (position[0] < 1 || !book_.FindIndexEntryAt(book_.indexDirectory, p)) return false;
  book_.ReadStream(p, buffer, kEbPictureBytes);
  isJpeg = IsJpegStart(ByteView(buffer, kEbPictureBytes), 0);
  if (!isJpeg) {
    // A set bit of the book is a black pixel; handed on as a clear one.
    for (size_t i = 0; i < kEbPictureBytes; ++i) buffer[i] = static_cast<uint8_t>(~buffer[i]);
  }
  return true;
}

std::string EbMedia::ReadJpegData(const int32_t position[2]) {
  const uint32_t p = EbBytePosition(position);
  if (position[0] < 1 || !book_.FindIndexEntryAt(book_.indexDirectory, p)) return {};
  const int64_t available = std::min(kMaxJpegBytes, book_.StreamSize() - int64_t{p});
  if (available <= 0) return {};
  // The stream ends at its end-of-image marker: read until that is found.
  std::string data;
  int64_t want = std::min(kFirstJpegRead, available);
  while (true) {
    data.resize(static_cast<size_t>(want));
    book_.ReadStream(p, reinterpret_cast<uint8_t*>(data.data()), data.size());
    size_t length = 0;
    const JpegEnd end = FindJpegEnd(ByteView(std::string_view(data)), &length);
    if (end == JpegEnd::kFound) {
      data.resize(length);
      return data;
    }
    if (end == JpegEnd::kNeedMore && want < available) {
      want = std::min(want * 2, available);
      continue;
    }
    break;
  }
  // Markers that do not parse: the stream runs to where the next one
  // starts (never shorter than a page), or to short of what was read.
  const ByteView read(std::string_view(data).substr(0, static_cast<size_t>(std::min<int64_t>(kUnparsedJpegRead, want))));
  size_t length = kEbPageSize;
  const size_t limit = read.size() > 10 ? read.size() - 10 : 0;
  while (length < limit && !IsJpegStart(read, length)) ++length;
  data.resize(length, '\0');
  return data;
}
