// Fuzz target of the OALD8 title: one input is an installed OALD8, the
// files of its entry archive and of its British sound archive, each a part
// (u32 little-endian length, then the bytes; an empty part writes no file),
// and, as the rest, one more entry. The title is made by the built-in
// factory, its pages are rendered and the media they link made, it is
// listed, rendered, indexed and searched as every reader; the extra entry
// goes through the renderer directly in its three modes.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "dictionary/media_links.h"
#include "readers/factory.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x30;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "oald8/oald8.data/fs.skn/files.skn/config.cft",
    "oald8/oald8.data/fs.skn/files.skn/files.dat",
    "oald8/oald8.data/fs.skn/files.skn/TITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TITLE.tda.tdz",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda",
    "oald8/oald8.data/fs.skn/files.skn/TEXTTITLE.tda.tdz",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/uk_pron.skn/files.skn/config.cft",
    "oald8/oald8.data/uk_pron.skn/files.skn/files.dat",
    "oald8/oald8.data/uk_pron.skn/files.skn/CONTENT.tda",
    "oald8/oald8.data/uk_pron.skn/files.skn/CONTENT.tda.tdz",
    "oald8/oald8.data/uk_pron.skn/files.skn/NAME.tda",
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

// One entry through the renderer in each mode, on a title with no files.
void RenderEntry(std::string_view xml) {
  static CVRIDM_OALD8 title(10, "Fuzz", "/nonexistent/oald8/oald8.data", kCode, kId, "");
  for (int mode = 0; mode < 3; ++mode) {
    title.plainTextMode = mode == 1;
    title.indexMarkerMode = mode == 2;
    std::string html = "page";
    title.XMLToHTML(xml, html);
    if (!html.starts_with("page")) abort();  // the renderer only appends
  }
  title.plainTextMode = title.indexMarkerMode = false;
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
  vr_fuzz::Guarded([&] { RenderEntry(input.Rest()); });
  fs::create_directories(root + "/work", ec);
  std::unique_ptr<CVRDictionary> dic =
      CreateDictionary("Fuzz", "idm", root + "/oald8/oald8.data", root + "/work", kCode, kId);
  if (dic) {
    vr_fuzz::Guarded([&] { FollowPages(*dic); });
    vr_fuzz::ExerciseDictionary(std::move(dic));
  }
  fs::remove_all(root, ec);
  return 0;
}

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a tree written by the fixture generator and one more entry,
// as one input.
std::string PackTree(const std::string& root, const std::string& entry) {
  std::vector<std::string> parts;
  for (const char* name : kFiles) parts.push_back(ReadWhole(root + "/" + name));
  parts.push_back(entry);
  return vr_fuzz::JoinParts(parts);
}

void Patch(std::string& bytes, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  fixtures::WriteOald8Title(root);
  std::string forms;
  for (const std::string& f : fixtures::Oald8ElementForms()) forms += f;
  sink("installed", PackTree(root, forms));
  // Malformed entries: cut-off tags, stray closes, a lone skip last.
  sink("malformed", PackTree(root, "<entry><h>a</h></v></side-panel><side-panel type=\"vocab\">"
                                   "<infl>x<hsrch>y</infl><qt><gl>z<Media type=\"sound\" topic=\""));
  // Damaged forms: huge offsets and sizes, cut short, a malformed configuration.
  const std::string entry = root + "/oald8/oald8.data/fs.skn/files.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    std::string bytes = ReadWhole(entry + name);
    change(bytes);
    std::ofstream(entry + name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  rewrite("files.dat", [](std::string& b) { Patch(b, 8, 0xFFFFFF00); Patch(b, 20, 3); });
  rewrite("CONTENT.tda.tdz", [](std::string& b) { Patch(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", PackTree(root, "<hsrch>"));
  rewrite("CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("files.dat", [](std::string& b) { b.resize(b.size() - 5); });
  sink("cut_short", PackTree(root, "<infl>"));
  rewrite("config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", PackTree(root, ""));
  fs::remove_all(root, ec);
}
