#include "userdic/binary_dic.h"

#include <memory>
#include <string_view>

#include "common/byte_view.h"
#include "common/html_escape.h"
#include "common/markup.h"
#include "dictionary/file_helpers.h"
#include "dictionary/page_text.h"
#include "platform/file.h"
#include "userdic/user_dic_body.h"

namespace {

// A stored record larger than this cannot be a user dictionary entry (its
// inflated form would pass the inflate limit); it is refused before any
// buffer is made for it.
constexpr uint64_t kMaxStoredLength = kInflateDefaultMaxOutput + (1u << 20);

// The folder part of a path, including its last separator; empty without one.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Reads item `itemId`'s locator in entry.dat.
bool ReadEntry(const platform::File& entries, uint32_t itemId, VRBinaryEntry& entry) {
  uint8_t raw[kBinaryEntrySize];
  if (!entries.ReadExactAt(uint64_t{itemId} * kBinaryEntrySize, raw, sizeof raw)) return false;
  entry = ParseBinaryEntry(ByteView(raw, sizeof raw));
  return true;
}

}  // namespace

VRBinaryEntry ParseBinaryEntry(ByteView raw) {
  VRBinaryEntry entry;
  entry.offset = raw.U32LE(0).value_or(0);        // absolute position in data.vrb
  entry.storedLength = raw.U32LE(4).value_or(0);  // bytes there: the zlib stream minus 4
  entry.rawLength = raw.U32LE(8).value_or(0);     // inflated record size (an estimate only)
  entry.streamBytes[0] = raw.U8(12).value_or(0);  // stream bytes 2 and 3; 0 and 1 are 78 9C
  entry.streamBytes[1] = raw.U8(13).value_or(0);
  return entry;
}

bool ReadBinaryRecord(const platform::File& data, uint64_t dataSize, const VRBinaryEntry& entry,
                      std::string& stream, std::string& record) {
  // The stored bytes must lie inside data.vrb.
  if (entry.storedLength > kMaxStoredLength || uint64_t{entry.offset} + entry.storedLength > dataSize) {
    return false;
  }
  stream.resize(size_t{entry.storedLength} + 4);
  stream[0] = '\x78';
  stream[1] = '\x9C';
  stream[2] = static_cast<char>(entry.streamBytes[0]);
  stream[3] = static_cast<char>(entry.streamBytes[1]);
  if (!data.ReadExactAt(entry.offset, stream.data() + 4, entry.storedLength)) return false;
  return InflateBuffer(ByteView(stream), entry.rawLength, record);
}

bool ParseBinaryRecord(ByteView record, BinaryDicRecord& parts, bool withKeys) {
  parts.forwardKeys.clear();
  parts.keywordKeys.clear();
  ByteCursor cursor(record);
  for (std::vector<ByteView>* keys : {&parts.forwardKeys, &parts.keywordKeys}) {
    // Each key takes at least its four length bytes.
    const uint32_t count = cursor.U32LE();
    if (cursor.bad() || count > cursor.left() / 4) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const ByteView key = cursor.Bytes(cursor.U32LE());
      if (cursor.bad()) return false;
      if (withKeys) keys->push_back(key);
    }
  }
  parts.headword = cursor.Bytes(cursor.U32LE());
  parts.body = cursor.Bytes(cursor.U32LE());
  return !cursor.bad();
}

CVRBinaryDic::CVRBinaryDic(const std::string& displayName, const std::string& dataFilePath_,
                           const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir),
      dataFilePath(dataFilePath_),
      entryFilePath(FolderOf(dataFilePath_) + "entry.dat") {
  navigationMode = kNavigateByNumber;
}

CVRBinaryDic::~CVRBinaryDic() = default;

uint32_t CVRBinaryDic::GetItemCount() {
  const platform::File entries(entryFilePath);
  const int64_t size = entries.Size();
  if (size < 0) return 0;
  const uint64_t count = static_cast<uint64_t>(size) / kBinaryEntrySize;
  return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
}

bool CVRBinaryDic::ReadItem(uint32_t itemId, std::string* headword, std::string* body) {
  try {
    const platform::File data(dataFilePath);
    const platform::File entries(entryFilePath);
    if (!entries.IsOpen() || !data.IsOpen()) return false;
    VRBinaryEntry entry;
    if (!ReadEntry(entries, itemId, entry)) return false;
    const int64_t dataSize = data.Size();
    std::string stream, record;
    if (dataSize < 0 || !ReadBinaryRecord(data, static_cast<uint64_t>(dataSize), entry, stream, record)) {
      return false;
    }
    BinaryDicRecord parts;
    if (!ParseBinaryRecord(ByteView(record), parts, false)) return false;
    if (headword) headword->assign(parts.headword.AsString());
    if (body) body->assign(parts.body.AsString());
    return true;
  } catch (...) {
    return false;  // memory only; a damaged record never gets here
  }
}

void CVRBinaryDic::GetUTF8HeadWord(uint32_t itemId, std::string& headword) {
  if (!ReadItem(itemId, &headword, nullptr)) headword = "[dictionary file not found]";
}

void CVRBinaryDic::GetHTML(uint32_t entryKey, const std::vector<uint32_t>&, bool, int,
                           std::string& title, std::string& html) {
  try {
    std::string headword, body;
    if (!ReadItem(entryKey, &headword, &body)) return;
    // The headword is text: the page and its title carry it escaped.
    std::string shown;
    AppendEscapedHtml(headword, shown);
    std::string entry = "<p><strong>" + shown + "</strong></p>";
    AppendUserDicBody(std::move(body), FolderOf(dataFilePath), entry);
    AppendCopyrightFooter(displayName, entry);
    html.append(entry);
    title = std::move(shown);
  } catch (...) {
    // Nothing escapes into the page composer.
  }
}
