// Writes the seed inputs of the SRD fuzz target (tests/fuzz/corpus/srd)
// from the SRD fixture generator: sample dictionaries of both editions, a
// generated one, and damaged variants. Run by hand:
//   srd_fuzz_seeds tests/fuzz/corpus/srd
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "tests/fixtures/le_bytes.h"
#include "tests/fixtures/srd_fixture.h"
#include "tests/fuzz/srd_fuzz_input.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

Files FilesOf(const fixtures::SrdFixture& f) {
  const fs::path dir = fs::temp_directory_path() / "srd_fuzz_seed";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fixtures::WriteSrdFolder(dir.string(), f);
  Files files;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return files;
}

using fixtures::LeU32;

// A sample whose first record lacks the lines of the tags given. What a seed
// renders is rendered again for every one of its mutants (most of a run),
// and each media link a page shows makes its file anew: the bitmaps are
// decoded for the second edition's sample alone, a sound, whose name differs
// by edition, made for the two samples alone, and the first record of the
// first edition's sample keeps its headword and sound, that of the edge seed
// its headword, as the second edition's sample renders the rest.
fixtures::SrdFixture WithoutLines(fixtures::SrdFixture f, std::initializer_list<std::string_view> tags) {
  std::string kept;
  std::string_view text = f.records.front().text;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
    text.remove_prefix(line.size());
    if (std::none_of(tags.begin(), tags.end(), [&](std::string_view tag) { return line.starts_with(tag); })) {
      kept += line;
    }
  }
  f.records.front().text = kept;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: srd_fuzz_seeds <folder>\n");
    return 2;
  }
  const fs::path out(argv[1]);
  fs::create_directories(out);
  std::map<std::string, Files> seeds;
  seeds["sample_edition2"] = FilesOf(fixtures::MakeSampleSrd(2));
  seeds["sample_edition1"] =
      FilesOf(WithoutLines(fixtures::MakeSampleSrd(1), {"IMG=", "TR=", "EX=", "PR=", "KEYID="}));
  // Four records: more of them run the same code again, in every mutant.
  seeds["generated"] = FilesOf(fixtures::MakeGeneratedSrd(4, 100));

  Files damaged = FilesOf(WithoutLines(fixtures::MakeSampleSrd(2), {"IMG=", "SND="}));
  // Huge counts, offsets past the end, a cut group.
  damaged["rnoff.dat"] = LeU32(12) + LeU32(0xFFFFFFF0) + LeU32(40) + LeU32(0x7FFFFFFF) + LeU32(100) + LeU32(1) +
                         LeU32(0xFFFFFF00) + LeU32(200) + LeU32(5000) + LeU32(30);
  damaged["en.dat"].resize(damaged["en.dat"].size() - 7);
  damaged["main.txt"].resize(damaged["main.txt"].size() / 2);
  seeds["damaged"] = damaged;

  // Markup at its edges: cut references, unended tags and links, media
  // names out of range, links to records that do not exist.
  fixtures::SrdFixture edges =
      WithoutLines(fixtures::MakeSampleSrd(2), {"IMG=", "SND=", "TR=", "EX=", "PR=", "KEYID="});
  edges.records.push_back({"RA=4\nRN=4\nEN=edge|x\nIMG=7FFFFFFF:7FFFFFFF\nSND=FFFFFFF0:FFFF\n"
                           "TR=<HL>nowhere:999:null:?:null</HL><HL>self:0:x:3:1</HL>\n"
                           "PR=<G99>#5Cx<G6>#62x<G2>#8Dx#4\nX=<Q\nEX=<HL>cut:12:",
                           4});
  seeds["edges"] = FilesOf(edges);

  // A link whose line is a quoted key, into a record of "KEYID=" lines that
  // each hold its first letter but none the key: the search goes through
  // every line of the record.
  fixtures::SrdFixture keyLines;
  keyLines.records = {{"RA=1\nRN=1\nEN=keys|k\nTR=see <HL>keys:2:null:\"0x\":null</HL>\n", 1},
                      {fixtures::SrdKeyIdRecordText(2, 4096), 2}};
  keyLines.en = {{"keys", "syek", 0, 0, "keys"}};
  seeds["key_lines"] = FilesOf(keyLines);

  for (const auto& [name, files] : seeds) {
    std::ofstream(out / name, std::ios::binary) << srd_fuzz::Pack(files);
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), out.string().c_str());
  return 0;
}
