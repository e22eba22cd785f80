// Sounds and pictures of Roboword pages: the temp files that pages link to
// ("vrd_" + code + "_S" + key + ".mp3" or ".rm", "vrd_" + code + "_I" + key +
// ".png"), copied byte for byte from the sound and picture data files.
//
// Both data files have one layout: u32 at 44 the position of the key index,
// u32 at 48 its length in bytes; the index is a run of CRWVicTable records
// (first match wins); a record's data position holds a length (u16 for a
// sound, u32 for a picture) and that many bytes.
#include <cctype>
#include <string_view>

#include "dictionary/media_links.h"
#include "readers/formats/roboword/roboword.h"

namespace {

constexpr uint64_t kIndexField = 44;
constexpr size_t kKeyLength = 8;

// The data position of the first index record whose key is `key`.
std::optional<uint32_t> FindKey(const platform::File& file, const std::string& key) {
  const int64_t size = file.Size();
  uint8_t field[8];
  if (size < 0 || !file.ReadExactAt(kIndexField, field, sizeof field)) return std::nullopt;
  const uint64_t position = LoadU32LE(field);
  // The index is taken as far as the file holds it.
  if (position >= static_cast<uint64_t>(size)) return std::nullopt;
  const uint64_t length = std::min<uint64_t>(LoadU32LE(field + 4), static_cast<uint64_t>(size) - position);
  std::string index(static_cast<size_t>(length), '\0');
  if (!file.ReadExactAt(position, index.data(), index.size())) return std::nullopt;
  const RobowordTable table = RobowordSubstitutionTable();
  const ByteView view(index);
  CRWVicTable record;
  for (uint64_t at = 0; at < view.size(); at += 5 + uint64_t{record.keyLength}) {
    // A record that runs past the index ends the walk.
    if (!DecodeRobowordKey(record, *view.From(at), table)) break;
    if (record.key == key) return record.position;
  }
  return std::nullopt;
}

// The bytes of the data record at `position`: a little-endian length of
// `lengthBytes` bytes, then the data, all of it inside the file.
std::optional<std::string> ReadRecord(const platform::File& file, uint64_t position, size_t lengthBytes) {
  const int64_t size = file.Size();
  uint8_t field[4] = {};
  if (size < 0 || !file.ReadExactAt(position, field, lengthBytes)) return std::nullopt;
  const uint64_t length = lengthBytes == 2 ? LoadU16LE(field) : LoadU32LE(field);
  if (length > static_cast<uint64_t>(size) - position - lengthBytes) return std::nullopt;
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!file.ReadExactAt(position + lengthBytes, bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

bool IsKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::optional<uint32_t> CRoboword::FindSoundRecord(const std::string& key) const {
  const platform::File file(soundDataPath);
  if (soundDataPath.empty() || !file.IsOpen()) return std::nullopt;
  return FindKey(file, key);
}

std::optional<std::string> CRoboword::ReadSoundRecord(uint32_t position) const {
  const platform::File file(soundDataPath);
  if (soundDataPath.empty() || !file.IsOpen()) return std::nullopt;
  return ReadRecord(file, position, 2);
}

std::optional<std::string> CRoboword::ReadPictureRecord(const std::string& key) const {
  const platform::File file(pictureDataPath);
  if (pictureDataPath.empty() || !file.IsOpen()) return std::nullopt;
  const std::optional<uint32_t> position = FindKey(file, key);
  if (!position) return std::nullopt;
  return ReadRecord(file, *position, 4);
}

std::optional<std::string> CRoboword::ReadMediaBytes(const MediaRef& ref) {
  // Only this dictionary's own names: "_S" or "_I", then the key, letters
  // and digits, of the first eight characters after the mark (a sound's
  // may be shorter), then whatever extension; the extension is not looked
  // at.
  if (ref.mark != "_S" && ref.mark != "_I") return std::nullopt;
  const bool sound = ref.mark == "_S";
  const std::string key = MediaRefName(ref).substr(ref.mark.size(), kKeyLength);
  if (!IsKey(key) || (!sound && key.size() != kKeyLength)) return std::nullopt;
  if (!sound) return ReadPictureRecord(key);
  const std::optional<uint32_t> position = FindSoundRecord(key);
  if (!position) return std::nullopt;
  return ReadSoundRecord(*position);
}
