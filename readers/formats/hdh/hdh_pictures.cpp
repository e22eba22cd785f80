// The pictures of an HDH book: "pict.idx" with "pict.dat" (pictures named by
// a hexadecimal id), and the compound file "META.STG" (one stream per
// picture, named by the picture). Both hold LZHUF-packed pictures; metafiles
// are drawn into 24-bit BMP files for the page, JPEGs are given as stored.
#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/compound_file.h"
#include "platform/file.h"
#include "platform/metafile.h"
#include "readers/base/bitmap.h"
#include "readers/formats/hdh/hdh.h"
#include "readers/formats/hdh/hdh_lzhuf.h"

namespace {

constexpr char kMetaStorageFile[] = "META.STG";
constexpr uint64_t kPictureIndexHead = 8;    // 4 bytes unused, record count (LE i32)
constexpr uint64_t kPictureRecordBytes = 12;  // id, offset from byte 8 of the data file, packed size (LE u32 each)
constexpr uint64_t kPictureDataHead = 8;
// The largest picture unpacked (a page picture is far smaller).
constexpr uint64_t kMaxUnpackedPicture = 64ull << 20;
// A metafile that cannot be drawn shows as a grey square of this side.
constexpr uint32_t kPlaceholderSide = 32;

// The picture id of a name: its characters after the first read as strtol
// reads a hexadecimal number, held to the signed 32-bit range.
uint32_t PictureId(std::string_view digits) {
  size_t i = 0;
  while (i < digits.size() && (digits[i] == ' ' || (digits[i] >= '\t' && digits[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
  if (i + 2 < digits.size() && digits[i] == '0' && (digits[i + 1] == 'x' || digits[i + 1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(digits[i + 2])))
    i += 2;
  int64_t value = 0;
  for (; i < digits.size() && std::isxdigit(static_cast<unsigned char>(digits[i])); ++i) {
    const char c = digits[i];
    const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = std::min<int64_t>(value * 16 + d, int64_t{INT32_MAX} + 1);
  }
  value = negative ? std::max<int64_t>(-value, INT32_MIN) : std::min<int64_t>(value, INT32_MAX);
  return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// The unpacked picture of a packed one (6-byte head, then the code).
std::optional<std::string> Unpack(const std::string& packed, const CHDHReader& store) {
  const ByteView view(packed);
  const std::optional<uint32_t> head = view.U32LE(2);
  if (!head) return std::nullopt;
  const uint64_t size = std::min({uint64_t{*head}, MaxUnpackedSize(packed.size()), kMaxUnpackedPicture});
  std::string out(size, '\0');
  store.DecodePicture(view, reinterpret_cast<uint8_t*>(out.data()), out.size());
  return out;
}

std::string GreyPlaceholder() {
  RgbImage grey;
  grey.width = grey.height = kPlaceholderSide;
  grey.pixels.assign(size_t{kPlaceholderSide} * kPlaceholderSide * 3, 0xC0);
  return EncodeRgbBmp(grey);
}

}  // namespace

std::optional<std::string> CHDH::ReadMetaStorage(std::string_view name) {
  return platform::ReadCompoundFileStream(bookFolder_ + kMetaStorageFile, name, kHdhMaxPictureBytes);
}

std::optional<std::string> CHDH::LoadPicture(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name[0] == 'I') {
    const std::optional<std::string> packed = ReadMetaStorage(name);
    if (!packed) return std::nullopt;
    return Unpack(*packed, store);
  }
  const uint32_t id = PictureId(name.substr(1));
  const SinidxFileNames* names = GetSinidxFileNames(kind_);
  if (names == nullptr) return std::nullopt;
  platform::File index;
  if (!index.Open(bookFolder_ + names->pictureIndex)) return std::nullopt;
  uint8_t count[4];
  if (!index.ReadExactAt(4, count, sizeof count)) return std::nullopt;
  const int32_t records = static_cast<int32_t>(LoadU32LE(count));
  // The records are read a run at a time: a count larger than the file
  // ends with the file.
  std::optional<std::pair<uint32_t, uint32_t>> found;  // offset, packed size
  uint8_t run[kPictureRecordBytes * 256];
  for (int64_t i = 0; i < records && !found;) {
    const int64_t take = std::min<int64_t>(records - i, 256);
    const size_t got = index.ReadAt(kPictureIndexHead + static_cast<uint64_t>(i) * kPictureRecordBytes, run,
                                    static_cast<size_t>(take) * kPictureRecordBytes);
    const size_t whole = got / kPictureRecordBytes;
    for (size_t r = 0; r < whole; ++r) {
      const uint8_t* record = run + r * kPictureRecordBytes;
      if (LoadU32LE(record) == id) {
        found.emplace(LoadU32LE(record + 4), LoadU32LE(record + 8));
        break;
      }
    }
    if (whole < static_cast<size_t>(take)) break;
    i += take;
  }
  if (!found) return std::nullopt;
  platform::File data;
  if (!data.Open(bookFolder_ + names->pictureData)) return std::nullopt;
  const uint64_t at = kPictureDataHead + found->first;
  const int64_t fileSize = data.Size();
  if (fileSize < 0 || at >= static_cast<uint64_t>(fileSize)) return std::nullopt;
  // What the file holds of the record's length, and no more than a picture
  // may take; a short read decodes what was read.
  const uint64_t length = std::min({uint64_t{found->second}, static_cast<uint64_t>(fileSize) - at,
                                    static_cast<uint64_t>(kHdhMaxPictureBytes)});
  std::string packed(length, '\0');
  packed.resize(data.ReadAt(at, packed.data(), packed.size()));
  return Unpack(packed, store);
}

std::optional<std::string> CHDH::ReadMediaBytes(const MediaRef& ref) {
  // The base has checked the code and that the name is a safe file name.
  if (ref.code != code || ref.mark.size() != 2) return std::nullopt;
  // Only a name ending in ".emf" (exactly) is drawn; any other is given as
  // unpacked.
  const bool metafile = ref.extension == kHdhMetafileExtension;
  // The picture name: the character of the mark and the key.
  const std::string name = ref.mark.substr(1) + ref.key;
  std::optional<std::string> bytes = LoadPicture(name);
  if (!bytes || !metafile) return bytes;
  const std::optional<platform::MetafilePixels> pixels = platform::RenderMetafile(*bytes, kMaxRgbBmpSide);
  if (!pixels) return GreyPlaceholder();
  RgbImage image;
  image.width = pixels->width;
  image.height = pixels->height;
  image.pixels = std::move(pixels->rgb);
  std::string bmp = EncodeRgbBmp(image);
  if (bmp.empty()) return GreyPlaceholder();
  return bmp;
}
