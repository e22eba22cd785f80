// Fuzz target of the index words of binary user dictionaries. The input is
// the dictionary's two files: a 32-bit little-endian length and that many
// bytes of entry.dat, then data.vrb (the rest). The target collects the
// words, merges them into an index folder, and splits every headword the
// input could hold.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_view.h"
#include "userdic/binary_dic.h"
#include "userdic/binary_dic_index.h"

namespace {

namespace fs = std::filesystem;

// One folder per process, removed when it ends.
struct FuzzFolder {
  fs::path root;
  FuzzFolder() {
    std::string tmpl = (fs::temp_directory_path() / "binary_dic_index_fuzz_XXXXXX").string();
    if (::mkdtemp(tmpl.data())) root = tmpl;
  }
  ~FuzzFolder() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};

void WriteFile(const fs::path& path, ByteView bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFolder folder;
  if (folder.root.empty()) return 0;
  const fs::path dic = folder.root / "dic", index = folder.root / "index";
  std::error_code ec;
  fs::remove_all(dic, ec);
  fs::remove_all(index, ec);
  fs::create_directories(dic, ec);
  fs::create_directories(index, ec);

  ByteCursor cursor(ByteView(data, size));
  const uint32_t length = cursor.U32LE();
  WriteFile(dic / "entry.dat", cursor.Bytes(std::min<uint64_t>(length, cursor.left())));
  WriteFile(dic / "data.vrb", cursor.Bytes(cursor.left()));

  CVRBinaryDic reader("fuzz", (dic / "data.vrb").string(), "00000000000000000000000000000001", 3, "");
  IndexWordMap forward, keyword, backward;
  CollectBinaryDicIndexWords(reader, forward, keyword, true);
  MakeBackwardWords(forward, backward);
  MakeBinaryDicIndex(reader, index.string(), false);

  std::vector<std::u16string> words;
  SplitHeadwordWords(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 600)), words);
  return 0;
}
