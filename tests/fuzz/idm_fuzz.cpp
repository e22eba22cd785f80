// Fuzz target of the IDM reader and its renderer frame: one input is an
// installed title of type 10 (the test title's markup): the files of its
// entry archive and of its sound archive, each a part (u32 little-endian
// length, then the bytes; an empty part writes no file). The title is made
// through the factory's "idm" step, its pages are rendered and their media
// made, then it is listed, rendered, indexed and searched as every reader.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/media_links.h"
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

// The settings and the preference folder (its temp folder) go into the
// scratch folder, once.
void UseScratchHome() {
  static const bool done = [] {
    const std::string home = vr_fuzz::ScratchFolder() + "/home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (home + "/Documents").c_str(), 1);
    return true;
  }();
  (void)done;
}


// Renders the first pages and makes the media files they link.
void FollowPages(CVRDictionary& dic) {
  const std::string temp = GetPreferencePathUtf8(kPrefTemp);
  std::error_code ec;
  fs::create_directories(temp, ec);
  const uint32_t count = dic.GetItemCount();
  for (uint32_t n = 0; n < count && n < kMostPages; ++n) {
    std::string title, html;
    dic.GetHTML(n, {}, n == 0, 16, title, html);
    size_t links = 0;
    for (size_t at = html.find(kTempMediaPrefix); at != std::string::npos && links < kMostLinks;
         at = html.find(kTempMediaPrefix, at + 1), ++links) {
      const size_t begin = at + std::string_view("../temp/").size();
      const size_t end = html.find('"', begin);
      dic.MakeLinkedFile(temp + "/" + html.substr(begin, end - begin));
    }
  }
  fs::remove_all(temp, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseScratchHome();
  const std::string root = vr_fuzz::ScratchFolder() + "/case";
  std::error_code ec;
  fs::remove_all(root, ec);
  vr_fuzz::FuzzInput input(data, size);
  for (const char* name : kFiles) {
    const std::string_view bytes = input.Part();
    if (!bytes.empty()) vr_fuzz::WriteScratchFile(std::string("case/") + name, bytes);
  }
  fs::create_directories(root + "/work", ec);
  const std::vector<FormatRow> rows = idm_test::FormatsWithTestTitle();
  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary(rows, "Fuzz", "idm", root + "/oald8/oald8.data", root + "/work", kCode, kId);
  if (dic) {
    vr_fuzz::Guarded([&] { FollowPages(*dic); });
    vr_fuzz::ExerciseDictionary(std::move(dic));
  }
  fs::remove_all(root, ec);
  return 0;
}

namespace {

// The files of a tree written by the fixture generator, as one input.
std::string PackTree(const std::string& root) {
  std::vector<std::string> parts;
  for (const char* name : kFiles) {
    std::ifstream in(root + "/" + name, std::ios::binary);
    parts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  parts.emplace_back();  // the last part is read as the rest
  return vr_fuzz::JoinParts(parts);
}

void Patch(std::string& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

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
      std::string bytes;
      {
        std::ifstream in(entry + name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      change(bytes);
      std::ofstream(entry + name, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    };
    rewrite("files.dat", [](std::string& b) { Patch(b, 8, 0xFFFFFF00); Patch(b, 20, 3); });
    rewrite("CONTENT.tda.tdz", [](std::string& b) { Patch(b, 8, 0xFFFFFFFF); });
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
