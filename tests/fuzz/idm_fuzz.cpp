// Fuzz target of the IDM reader and its renderer frame: one input is an
// installed title of type 10 (the test title's markup): the files of its
// entry archive and of its sound archive, each a part (u32 little-endian
// length, then the bytes; an empty part writes no file). The title is made
// through the factory's "idm" step, its pages are rendered and their media
// made, then it is listed, rendered, indexed and searched as every reader.
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "readers/factory.h"
#include "tests/fixtures/idm_archive.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/idm_test_title.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x29;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the tree's root.
const char* const kFiles[] = {
    "oald8/oald8.data/fs.skn/files.skn/config.cft",
    "oald8/oald8.data/fs.skn/files.skn/files.dat",
    "oald8/oald8.data/fs.skn/files.skn/TITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/us_pron.skn/files.skn/config.cft",
    "oald8/oald8.data/us_pron.skn/files.skn/files.dat",
    "oald8/oald8.data/us_pron.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/us_pron.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/us_pron.skn/files.skn/NAME.tda",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  std::error_code ec;
  fs::create_directories(root + "/work", ec);
  const std::vector<FormatRow> rows = idm_test::FormatsWithTestTitle();
  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary(rows, "Fuzz", "idm", root + "/oald8/oald8.data", root + "/work", kCode, kId);
  if (dic) {
    vr_fuzz::FollowLinkedMedia(*dic, kMostPages, kMostLinks);
    vr_fuzz::ExerciseDictionary(std::move(dic));
  }
  fs::remove_all(root, ec);
  return 0;
}

namespace {

// The files of a tree written by the fixture generator, as one input.
std::string PackTree(const std::string& root) { return vr_fuzz::PackFilesAsParts(root, kFiles, ""); }

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  for (bool compressed : {true, false}) {
    std::error_code ec;
    fs::remove_all(root, ec);
    fixtures::WriteSampleIdmTitle(root, compressed);
    const std::string sample = PackTree(root);
    sink(compressed ? "sample_blocks" : "sample_plain", sample);
    if (!compressed) continue;
    // Damaged forms: cut short, huge offsets and sizes, garbage blocks, a
    // malformed configuration.
    const std::string entry = root + "/oald8/oald8.data/fs.skn/files.skn/";
    auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
      vr_fuzz::RewriteFile(entry + name, change);
    };
    using vr_fuzz::PatchU32;
    rewrite("files.dat", [](std::string& b) { PatchU32(b, 8, 0xFFFFFF00); PatchU32(b, 20, 3); });
    rewrite("CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
    sink("offsets_and_sizes", PackTree(root));
    rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
    rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 5); });
    sink("cut_short", PackTree(root));
    rewrite("config.cft", [](std::string& b) { b += "$EXTRA,OFFSET WORD\n"; b.insert(6, "$X,OFFSET BYTE\n"); });
    sink("malformed_config", PackTree(root));
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
