// Fuzz target of the CALD3 title: one input is an installed CALD3, the files
// of its entry, include, sound and picture archives, each a part (u32
// little-endian length, then the bytes; an empty part writes no file), then
// a title and a snippet as two more parts and, as the rest, one more entry.
// The title is made by the built-in factory, its pages are rendered and the
// media they link made, it is listed, rendered, indexed and searched as
// every reader; the title goes through the index words and the headword, and
// the entry through the renderer in its three modes, its includes served
// the snippet.
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "readers/idm/cald3/cald3_dictionary.h"
#include "tests/fixtures/cald3_title.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 0x31;
constexpr size_t kMostPages = 16;
constexpr size_t kMostLinks = 8;

// The files an input holds, in its order, below the case folder.
const char* const kFiles[] = {
    "Dic/CALD3/cald3.data/fs.skn/files.skn/config.cft",
    "Dic/CALD3/cald3.data/fs.skn/files.skn/files.dat",
    "Dic/CALD3/cald3.data/fs.skn/files.skn/TITLE.tda",
    "Dic/CALD3/cald3.data/fs.skn/files.skn/TITLE.tda.tdz",
    "Dic/CALD3/cald3.data/fs.skn/files.skn/CONTENT.tda",
    "Dic/CALD3/cald3.data/fs.skn/files.skn/CONTENT.tda.tdz",
    "Dic/CALD3/cald3.data/fs.skn/include.skn/files.skn/config.cft",
    "Dic/CALD3/cald3.data/fs.skn/include.skn/files.skn/files.dat",
    "Dic/CALD3/cald3.data/fs.skn/include.skn/files.skn/CONTENT.tda",
    "Dic/CALD3/cald3.data/fs.skn/include.skn/files.skn/CONTENT.tda.tdz",
    "Dic/CALD3/cald3.data/fs.skn/include.skn/files.skn/NAME.tda",
    "Dic/CALD3/cald3.data/sound.skn/files.skn/config.cft",
    "Dic/CALD3/cald3.data/sound.skn/files.skn/files.dat",
    "Dic/CALD3/cald3.data/sound.skn/files.skn/CONTENT.tda",
    "Dic/CALD3/cald3.data/sound.skn/files.skn/CONTENT.tda.tdz",
    "Dic/CALD3/cald3.data/sound.skn/files.skn/NAME.tda",
    "Dic/CALD3/cald3.data/pict.skn/files.skn/config.cft",
    "Dic/CALD3/cald3.data/pict.skn/files.skn/files.dat",
    "Dic/CALD3/cald3.data/pict.skn/files.skn/NAME.tda",
};

// The snippet of every include, and a picture for every other name.
class SnippetArchives : public Cald3Resources {
 public:
  std::string_view snippet;
  IdmMode mode = IdmMode::kNormal;
  bool HasPicture(std::string_view name) override { return name.size() % 2 == 1; }
  void Include(std::string_view, IdmRenderOutput& html) override {
    ExpandCald3Include(snippet, html, mode, kCode);
  }
};

// The title's operations, and the entry through the renderer in each mode.
void RenderPieces(std::string_view titleText, std::string_view snippet, std::string_view xml) {
  static CVRIDM_CALD3 title(7, "Fuzz", "/nonexistent/Dic/CALD3", kCode, kId, "");
  std::vector<std::string> words;
  title.GetIndexWords(titleText, words);
  if (words.empty() || words.size() > kCald3MostSlashWords) abort();
  std::string headword;
  title.TitleToHeadWord(titleText, headword);
  SnippetArchives archives;
  archives.snippet = snippet;
  for (IdmMode mode : {IdmMode::kNormal, IdmMode::kPlainText, IdmMode::kIndexMarker}) {
    archives.mode = mode;
    std::string html = "page";
    RenderCald3Entry(xml, html, mode, kCode, archives);
    if (!html.starts_with("page")) abort();  // the renderer only appends
    std::string alone = "page";
    {
      IdmRenderOutput out(alone);
      ExpandCald3Include(snippet, out, mode, kCode);
    }
    if (!alone.starts_with("page")) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::UseScratchSettings();
  vr_fuzz::FuzzInput input(data, size);
  const std::string root = vr_fuzz::WritePartsAsFiles(input, kFiles);
  const std::string_view title = input.Part();
  const std::string_view snippet = input.Part();
  RenderPieces(title, snippet, input.Rest());
  vr_fuzz::ExerciseInstalled("idm", root + "/Dic/CALD3", root, kCode, kId, kMostPages, kMostLinks);
  return 0;
}

namespace {

// The files of a tree written by the fixture generator, a title, a snippet
// and one more entry, as one input.
std::string PackTree(const std::string& root, const std::string& title, const std::string& snippet,
                     const std::string& entry) {
  return vr_fuzz::PackFilesAsParts(root, kFiles, vr_fuzz::JoinParts({title, snippet, entry}));
}

}  // namespace

VR_FUZZ_SEEDS(sink) {
  const std::string root = vr_fuzz::ScratchFolder() + "/seeds";
  std::error_code ec;
  fs::remove_all(root, ec);
  fixtures::WriteCald3Title(root);
  std::string forms;
  for (const std::string& f : fixtures::Cald3ElementForms()) forms += f;
  const std::vector<fixtures::Cald3Snippet> snippets = fixtures::Cald3Snippets();
  sink("installed", PackTree(root, fixtures::Cald3Records()[1].title, snippets[0].markup, forms));
  // Malformed pieces: unclosed skips and panels, look-aheads last.
  sink("malformed",
       PackTree(root, "a/<b/>b/<b/>c/ d/<sm>", "<hw>x<spoken-pron file=\"a.mp3\">",
                "<entry><clepan><collpan><cg><c>a</c></cg><sense><sense><table class=\"picture_table\">"
                "<sk_img type=\"thumb\" src=\"x.jpg\"/><include path=\"a\"/><phrase>"));
  // Damaged archives: huge offsets and sizes, cut short, a malformed configuration.
  const std::string data = root + "/Dic/CALD3/cald3.data/fs.skn/";
  auto rewrite = [&](const std::string& name, const std::function<void(std::string&)>& change) {
    vr_fuzz::RewriteFile(data + name, change);
  };
  using vr_fuzz::PatchU32;
  rewrite("files.skn/files.dat", [](std::string& b) { PatchU32(b, 8, 0xFFFFFF00); PatchU32(b, 20, 3); });
  rewrite("include.skn/files.skn/CONTENT.tda.tdz", [](std::string& b) { PatchU32(b, 8, 0xFFFFFFFF); });
  sink("offsets_and_sizes", PackTree(root, "", "", "<verb-endings>"));
  rewrite("files.skn/CONTENT.tda", [](std::string& b) { b.resize(b.size() / 2); });
  rewrite("include.skn/files.skn/NAME.tda", [](std::string& b) { b.resize(b.size() - 5); });
  sink("cut_short", PackTree(root, "x", "<include>", "<picrefs>"));
  rewrite("files.skn/config.cft", [](std::string& b) { b.insert(6, "$X,OFFSET BYTE\n"); });
  sink("malformed_config", PackTree(root, "", "", ""));
  fs::remove_all(root, ec);
}
