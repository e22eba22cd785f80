#include "dictionary/dic_list.h"

#include "common/byte_view.h"
#include "common/encoding.h"
#include "dictionary/file_helpers.h"
#include "platform/atomic_file.h"

namespace {

constexpr size_t kHeaderSize = 16;

// The version texts with their terminating zero: the header is compared as
// a zero-terminated text, so byte 10 must be zero; bytes 11..15 are unread.
constexpr std::string_view kHeader10("VRDLDB 1.0\0", 11);
constexpr std::string_view kHeader11("VRDLDB 1.1\0", 11);

// The five strings of a record, in file order.
constexpr std::string VRDicListDBItem::*kStringFields[5] = {
    &VRDicListDBItem::status, &VRDicListDBItem::displayName, &VRDicListDBItem::formatName,
    &VRDicListDBItem::sourcePath, &VRDicListDBItem::code,
};

}  // namespace

std::string DicListPath(std::string_view prefFolder) { return std::string(prefFolder) + "/dic_list"; }

std::string_view FitDicListText(std::string_view text) { return Utf8Prefix(text, kDicListTextMax); }

bool IsValidDictionaryCode(std::string_view code) {
  if (code.size() != 32) return false;
  for (char c : code) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string DictionaryDataDir(std::string_view prefFolder, std::string_view code) {
  if (!IsValidDictionaryCode(code)) return std::string();
  std::string dir(prefFolder);
  dir += "/dic/";
  dir += code;
  return dir;
}

bool ParseDicList(ByteView file, std::vector<VRDicListDBItem>& list) {
  list.clear();
  // Header: 16 bytes, the version text and zero padding.
  if (file.size() < kHeaderSize) return false;
  const std::string_view header = file.AsString().substr(0, kHeader11.size());
  size_t optionCount;
  if (header == kHeader10) {
    optionCount = 13;  // version 1.0 has no vrbHeadToKeyword
  } else if (header == kHeader11) {
    optionCount = 14;
  } else {
    return false;
  }

  // Records run to the end of the file; no count, no terminator.
  ByteCursor cur(*file.From(kHeaderSize));
  while (!cur.AtEnd()) {
    VRDicListDBItem item;
    // Each string: a length byte (0..255), then that many bytes as they stand.
    for (auto field : kStringFields) {
      const uint8_t length = cur.U8();
      item.*field = std::string(cur.Bytes(length).AsString());
    }
    item.id = cur.U32LE();  // dictionary id, u32
    for (size_t i = 0; i < optionCount; ++i) item.*kDicListOptionFields[i] = cur.U8();
    // The file ends inside this record: keep what came before it, nothing after.
    if (cur.bad()) return false;
    if (optionCount == 13) item.vrbHeadToKeyword = 1;
    list.push_back(std::move(item));
  }
  return true;
}

bool SerializeDicList(const std::vector<VRDicListDBItem>& list, std::string& out) {
  out.assign(kHeader11.substr(0, 10));
  out.append(kHeaderSize - out.size(), '\0');
  for (const VRDicListDBItem& item : list) {
    for (auto field : kStringFields) {
      const std::string& s = item.*field;
      // A longer string would wrap its length byte and corrupt every
      // following record, so the whole list is refused instead.
      if (s.size() > kDicListTextMax) {
        out.clear();
        return false;
      }
      out.push_back(static_cast<char>(s.size()));
      out += s;
    }
    ByteWriter(out).U32LE(item.id);
    for (auto field : kDicListOptionFields) out.push_back(static_cast<char>(item.*field));
  }
  return true;
}

void ReadDicList(const char* prefFolder, std::vector<VRDicListDBItem>& list) {
  list.clear();
  if (!prefFolder) return;
  uint64_t size = 0;
  std::unique_ptr<char[]> buf = ReadWholeFile(DicListPath(prefFolder).c_str(), &size, false);
  if (!buf) return;
  ParseDicList(ByteView(buf.get(), size), list);
}

bool WriteDicList(const char* prefFolder, const std::vector<VRDicListDBItem>& list) {
  if (!prefFolder) return false;
  std::string bytes;
  if (!SerializeDicList(list, bytes)) return false;
  return platform::WriteFileAtomically(DicListPath(prefFolder), bytes);
}
