#include "userdic/binary_dic_probe.h"

#include "common/byte_view.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "userdic/binary_dic.h"

namespace {

// Three length-prefixed texts of at most 255 bytes each.
constexpr size_t kHeaderBytes = 3 * 256;

}  // namespace

bool ReadBinaryDicTitle(const char* dataPath, std::string& title) {
  if (dataPath == nullptr) return false;
  const std::string path(dataPath);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  if (!FileExistsA((path.substr(0, slash + 1) + "entry.dat").c_str())) return false;
  std::string bytes;
  uint64_t size = 0;
  if (!platform::ReadFileStart(path, kHeaderBytes, bytes, size)) return false;
  ByteCursor cur{ByteView(bytes)};
  // Each text: one length byte, then that many bytes, compared as a
  // zero-terminated text.
  const auto text = [&cur]() { return UpToNul(cur.Bytes(cur.U8()).AsString()); };
  if (text() != kBinaryDicMagic || cur.bad()) return false;
  if (text() != kBinaryDicVersion || cur.bad()) return false;
  const std::string_view stored = text();
  if (cur.bad()) return false;
  title = std::string(stored);
  return true;
}
