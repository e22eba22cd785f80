#include "readers/formats/edic/edic_list.h"

#include <optional>

#include "common/byte_view.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"
#include "platform/path.h"

bool ReadEdicListFile(E_DIC_LST_INFO& info, const std::string& path) {
  info.loaded = false;
  std::optional<std::string> file = FindRegularFile(path);
  if (!file) return false;
  std::string head;
  uint64_t size = 0;
  if (!platform::ReadFileStart(*file, 32, head, size) || head.size() < 32) return false;
  ByteView view(head);
  // Header words at bytes 8-27; the first eight bytes are not kept.
  info.entryRefBase = view.U32LE(8).value_or(0);
  info.recordCount = view.U32LE(12).value_or(0);
  info.recordSize = view.U32LE(16).value_or(0);
  info.headwordLength = view.U32LE(20).value_or(0);
  info.secondLength = view.U32LE(24).value_or(0);
  info.loaded = true;
  return true;
}

bool DetectEDic(const char* folder, std::string& title, std::string& listFilePath) {
  if (folder == nullptr) return false;
  std::string list = std::string(folder) + "/LST/ALL1.LST";
  E_DIC_LST_INFO info;
  if (!ReadEdicListFile(info, list)) return false;
  title = "E-DIC";
  listFilePath = platform::ResolvedOrSame(list);
  return true;
}
