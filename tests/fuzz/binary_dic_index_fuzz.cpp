// Fuzz target of the index words of binary user dictionaries. The input is
// the dictionary's two files (vr_fuzz::JoinParts: entry.dat as the first
// part, data.vrb as the rest). The target collects the words with and
// without the headword option, merges them into index files in the scratch
// folder, and splits the input's first bytes as a headword.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fuzz/fuzz_support.h"
#include "index/index_sink.h"
#include "userdic/binary_dic.h"
#include "userdic/binary_dic_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::ClearScratchFolder();
  vr_fuzz::FuzzInput input(data, size);
  vr_fuzz::WriteScratchFile("dic/entry.dat", input.Part());
  const std::string dataPath = vr_fuzz::WriteScratchFile("dic/data.vrb", input.Rest());
  const std::string indexFolder = vr_fuzz::ScratchFolder() + "/index";
  std::error_code ec;
  std::filesystem::create_directories(indexFolder, ec);

  CVRBinaryDic reader("fuzz", dataPath, "00000000000000000000000000000001", 3, "");
  vr_fuzz::CollectWords([&](IndexWordCollector& words) { CollectBinaryDicIndexWords(reader, words, true); });
  IndexMakeOptions options;
  options.headToKeyword = false;
  MakeIndexNow(reader, indexFolder, options);

  std::vector<std::u16string> words;
  SplitHeadwordWords(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 600)), words);
  return 0;
}

namespace {

void Put(std::string& s, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Pack(const fixtures::BinaryDicBytes& files) { return vr_fuzz::JoinParts({files.entries, files.data}); }

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const fixtures::BinaryDicBytes sample = fixtures::BinaryDicFiles(
      "sample", {{{"apple", "Apple"}, {"fruit"}, "(an) apple.", "<p>a</p>"},
                 {{}, {"fruit", "red"}, "U.S.A.\u3000plum", "<p>b</p>"},
                 {{std::string(300, 'k'), ""}, {}, "...", "<p>c</p>"}});
  sink("sample", Pack(sample));
  sink("synthetic", Pack(fixtures::BinaryDicFiles("synthetic", fixtures::SyntheticTextItems(40, 7))));

  fixtures::BinaryDicBytes damaged = sample;
  damaged.entries.resize(damaged.entries.size() - 5);  // last record cut short
  damaged.data.resize(damaged.data.size() - 7);         // last item's bytes cut short
  sink("cut", Pack(damaged));
  damaged = sample;
  Put(damaged.entries, 0, 0xFFFFFFF0);       // offset past the end
  Put(damaged.entries, 14 + 4, 0xFFFFFFFF);  // stored length past the end
  Put(damaged.entries, 28 + 8, 0xFFFFFFFF);  // huge inflated length
  sink("past_end", Pack(damaged));
  damaged = sample;
  damaged.entries[12] ^= 0x5A;  // stream bytes that do not inflate
  sink("no_inflate", Pack(damaged));

  // Records whose counts lie: a huge key count, a key length past the record.
  fixtures::BinaryDicBytes lying;
  for (size_t field : {size_t(0), size_t(4)}) {
    std::string record = fixtures::BinaryDicRecord({{"a"}, {"b"}, "c", "d"});
    Put(record, field, field == 0 ? 0x7FFFFFFF : 0x00FFFFFF);
    const std::string stream = fixtures::ZlibStream(record);
    lying.entries += fixtures::BinaryDicEntry(static_cast<uint32_t>(lying.data.size()),
                                              static_cast<uint32_t>(stream.size() - 4),
                                              static_cast<uint32_t>(record.size()), static_cast<uint8_t>(stream[2]),
                                              static_cast<uint8_t>(stream[3]));
    lying.data += stream.substr(4);
  }
  sink("lying_counts", Pack(lying));
}
