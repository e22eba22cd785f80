// Writes the seed corpus of the binary user dictionary index-words fuzz
// target into the folder given: dictionaries from the fixture generator and
// damaged forms of them (cut short, huge counts, offsets and lengths past
// the end, records that do not inflate).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fixtures/user_dic_fixture.h"

namespace {

void Put(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Pack(const fixtures::BinaryDicBytes& files) {
  std::string out(4, '\0');
  Put(out, 0, static_cast<uint32_t>(files.entries.size()));
  return out + files.entries + files.data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  auto write = [&folder](const std::string& name, const fixtures::BinaryDicBytes& files) {
    const std::string bytes = Pack(files);
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), bytes.size());
  };

  const fixtures::BinaryDicBytes sample = fixtures::BinaryDicFiles(
      "sample", {{{"apple", "Apple"}, {"fruit"}, "(an) apple.", "<p>a</p>"},
                 {{}, {"fruit", "red"}, "U.S.A.\u3000plum", "<p>b</p>"},
                 {{std::string(300, 'k'), ""}, {}, "...", "<p>c</p>"}});
  write("sample", sample);
  write("synthetic", fixtures::BinaryDicFiles("synthetic", fixtures::SyntheticTextItems(40, 7)));

  fixtures::BinaryDicBytes damaged = sample;
  damaged.entries.resize(damaged.entries.size() - 5);  // last record cut short
  damaged.data.resize(damaged.data.size() - 7);         // last item's bytes cut short
  write("cut", damaged);
  damaged = sample;
  Put(damaged.entries, 0, 0xFFFFFFF0);  // offset past the end
  Put(damaged.entries, 14 + 4, 0xFFFFFFFF);  // stored length past the end
  Put(damaged.entries, 28 + 8, 0xFFFFFFFF);  // huge inflated length
  write("past_end", damaged);
  damaged = sample;
  damaged.entries[12] ^= 0x5A;  // stream bytes that do not inflate
  write("no_inflate", damaged);
  // A record whose counts lie: huge key count, key length past the record.
  std::string record = fixtures::BinaryDicRecord({{"a"}, {"b"}, "c", "d"});
  Put(record, 0, 0x7FFFFFFF);
  std::string stream = fixtures::ZlibStream(record);
  fixtures::BinaryDicBytes lying;
  lying.data = stream.substr(4);
  lying.entries = fixtures::BinaryDicEntry(0, static_cast<uint32_t>(lying.data.size()), static_cast<uint32_t>(record.size()),
                                           static_cast<uint8_t>(stream[2]), static_cast<uint8_t>(stream[3]));
  record = fixtures::BinaryDicRecord({{"a"}, {"b"}, "c", "d"});
  Put(record, 4, 0x00FFFFFF);
  stream = fixtures::ZlibStream(record);
  lying.entries += fixtures::BinaryDicEntry(static_cast<uint32_t>(lying.data.size()), static_cast<uint32_t>(stream.size() - 4),
                                            static_cast<uint32_t>(record.size()), static_cast<uint8_t>(stream[2]),
                                            static_cast<uint8_t>(stream[3]));
  lying.data += stream.substr(4);
  write("lying_counts", lying);
  return 0;
}
