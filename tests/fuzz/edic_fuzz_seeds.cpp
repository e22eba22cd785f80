// Writes the seed corpus of the E-DIC fuzz target into the folder given:
// installations from the fixture generator, and damaged forms of them (cut
// short, huge counts, offsets past the end).
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fixtures/edic_fixture.h"

namespace {

void Put(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4 && at + i < s.size(); ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  auto write = [&folder](const std::string& name, const std::array<std::string, 6>& files) {
    const std::string bytes = fixtures::PackEdicFiles(files);
    std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), bytes.size());
  };

  const auto sample = fixtures::EdicFilesOf(fixtures::SampleEdicInstallation());
  write("sample", sample);
  auto one = fixtures::SampleEdicInstallation();
  one.volume2.reset();
  write("one_volume", fixtures::EdicFilesOf(one));
  write("large", fixtures::EdicFilesOf(fixtures::LargeEdicInstallation(24)));

  auto damaged = sample;
  damaged[0].resize(31);  // list too short to be read
  write("list_cut", damaged);
  damaged = sample;
  damaged[1].resize(damaged[1].size() / 2);
  damaged[2].resize(damaged[2].size() - 3);
  write("info_and_data_cut", damaged);
  damaged = sample;
  Put(damaged[0], 12, 0xFFFFFFFF);  // record count
  Put(damaged[2], 0, 0xFFFFFFFF);   // entry count
  Put(damaged[3], 16, 0);           // record size
  write("huge_counts", damaged);
  damaged = sample;
  Put(damaged[0], 8, 0xFFFFFFF0);   // entry references past the end
  Put(damaged[1], 8, 0xFFFFFF00);   // block offset
  Put(damaged[4], 12, 0xFFFFFFFF);  // block length
  Put(damaged[5], 4, 0xFFFFFFF0);   // entry offset
  write("offsets_past_end", damaged);
  return 0;
}
