// Pictures and sounds of SRD entries: the tags that entry pages carry, and
// the temp files behind them (pictures from "img.dat", stored as Windows
// bitmaps and written as JPEG; sounds copied from the media archive).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/preferences.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/path.h"
#include "readers/base/bitmap.h"
#include "readers/formats/srd/srd_dictionary.h"

namespace {

using namespace std::string_view_literals;

constexpr uint8_t kSoundKind = 0x1D;
constexpr uint8_t kPictureKind = 0x29;
// Lengths of the names in the escape text: offset, separator, length.
constexpr size_t kPictureName = 17;
constexpr size_t kSoundName = 13;

// The bytes [offset, offset + length) of a file, when they lie inside it.
std::optional<std::string> ReadRange(platform::KeptFile& kept, const std::string& path, int32_t offset,
                                     int32_t length) {
  if (path.empty() || offset < 0 || length < 0) return std::nullopt;
  const platform::File& file = kept.Get(path, false);
  const int64_t size = kept.SizeWhenGot();
  if (size < 0 || int64_t{offset} + length > size) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!file.ReadExactAt(static_cast<uint64_t>(offset), bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

bool IsHex(std::string_view s) {
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

int32_t ReadSrdHexField(std::string_view field) {
  const std::string text(field);
  const long long v = std::strtoll(text.c_str(), nullptr, 16);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

std::string SrdPictureTempName(std::string_view name) {
  std::string temp = "_G";
  temp.append(name.substr(0, 8)).append("0").append(name.substr(9, 8)).append(".jpg");
  return temp;
}

std::string SrdSoundTempName(std::string_view name, int edition) {
  std::string temp = "_S";
  temp.append(name.substr(0, 8)).append("0").append(name.substr(9, 4));
  temp.append(edition == 1 ? ".aiff" : ".rm");
  return temp;
}

void CSRD::MakeMediaHtml(ByteView operands, std::string& html) {
  html.clear();
  const auto kind = operands.U8(0);
  const std::string_view data = operands.From(2).value_or(ByteView()).AsString();
  if (kind == kPictureKind && data.size() >= kPictureName) {
    AppendTempImageTag(MakeMediaRef(code, SrdPictureTempName(data)), html);
  } else if (kind == kSoundKind && data.size() >= kSoundName) {
    AppendTempSoundLink(MakeMediaRef(code, SrdSoundTempName(data, edition)), html, nullptr);
  } else {
    html = "[?]";
  }
}

std::optional<std::string> CSRD::ReadPictureBytes(std::string_view name) const {
  if (name.size() < kPictureName) return std::nullopt;
  return ReadRange(imgFile_, imgPath, ReadSrdHexField(name.substr(0, 8)), ReadSrdHexField(name.substr(9, 8)));
}

std::optional<std::string> CSRD::ReadSoundBytes(std::string_view name) const {
  if (name.size() < kSoundName) return std::nullopt;
  return ReadRange(bndFile_, bndPath, ReadSrdHexField(name.substr(0, 8)), ReadSrdHexField(name.substr(9, 4)));
}

std::optional<std::string> CSRD::ReadMediaBytes(const MediaRef& ref) {
  // Only this dictionary's own names: "_G" + 8 + "0" + 8 hexadecimal digits
  // + ".jpg", or "_S" + 8 + "0" + 4 + the edition's sound extension.
  const bool picture = ref.mark == "_G" && ref.key.size() == kPictureName && ref.extension == ".jpg";
  const std::string_view soundExt = edition == 1 ? ".aiff"sv : ".rm"sv;
  const bool sound = ref.mark == "_S" && ref.key.size() == kSoundName && ref.extension == soundExt;
  if (!picture && !sound) return std::nullopt;
  const std::string_view mediaName = ref.key;
  if (mediaName[8] != '0' || !IsHex(mediaName)) return std::nullopt;

  if (sound) return ReadSoundBytes(mediaName);
  const auto bytes = ReadPictureBytes(mediaName);
  if (!bytes) return std::nullopt;
  RgbImage image;
  std::string jpeg;
  // A picture that is no bitmap this reader takes makes no file.
  if (!DecodeBmp(ByteView(*bytes), image) || !EncodeJpeg(image, kPictureJpegQuality, jpeg)) return std::nullopt;
  return jpeg;
}
