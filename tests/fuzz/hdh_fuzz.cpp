// Fuzz target of the HDH reader. The input is the book's files, each a part
// (vr_fuzz::JoinParts): the index database, "Title.dat", "Titlez.dat",
// "Itemloc.dat", "Item.dat", the blocks of "cx.dll" (a part of at most 4096
// bytes is placed at the first candidate offset of a file of its own, a
// longer one is the whole file), "pict.idx", "pict.dat" and "META.STG";
// then a link locator as the rest. The target opens the book through the
// factory, asks every kind of item id for its heading and page, its escape
// text and neighbours, makes the pictures its pages name, runs the index
// run's collections and the division map, then exercises it as every
// reader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/index_sink.h"
#include "platform/file.h"
#include "readers/factory.h"
#include "readers/formats/hdh/hdh.h"
#include "tests/fixtures/hdh_book.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 41;
constexpr const char* kFiles[] = {"sinidx.db", "Title.dat", "Titlez.dat", "Itemloc.dat", "Item.dat",
                                  "cx.dll",    "pict.idx",  "pict.dat",   "META.STG"};
constexpr size_t kCxOffset = 70608;

void Ask(CHDH& book, const std::string& locator) {
  std::vector<uint32_t> ids = {0, 1, 2, 3, 0x7FFFFF, 0x800000, 0x800000 + 1000, 0x7FFFFFFF,
                               0x80000000, 0x80000001, 0x80000002, 0xFFFFFFFF};
  uint32_t linked = 0;
  book.ResolveLink(locator.c_str(), &linked);
  ids.push_back(linked);
  std::vector<char> buffer(4096);
  for (uint32_t id : ids) {
    std::string heading, title, html;
    book.GetUTF8HeadWord(id, heading);
    book.GetHTML(id, {}, true, 16, title, html);
    const int32_t start[2] = {static_cast<int32_t>(id), 0};
    const int32_t end[2] = {0, 0};
    book.TranslateText(start, end, nullptr, buffer.data(), static_cast<int>(buffer.size()));
    const int32_t at[2] = {static_cast<int32_t>(book.ItemIdToPosition(id)), 0};
    book.GetHeadword(at, buffer.data(), 1026);
    int32_t out[2];
    book.FindEntryStart(at, out);
    book.FindNextEntry(at, out);
  }
  for (const char* name : {"E00000001", "J00000002", "I00000003", "E0", "J7fffffff"}) {
    const std::string n(name);
    book.ReadMediaBytes(MediaRef{kCode, "_" + n.substr(0, 1), n.substr(1), n[0] == 'J' ? ".jpg" : ".emf"});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();
  vr_fuzz::ClearScratchFolder();
  vr_fuzz::FuzzInput input(data, size);
  const std::string folder = vr_fuzz::WritePartsAsFiles(input, kFiles);
  const std::string locator(input.Rest());
  const std::string cxPath = folder + "/cx.dll";
  std::string cx;
  if (platform::ReadFile(cxPath, cx) && !cx.empty() && cx.size() <= 4096) {
    vr_fuzz::WriteScratchFile("case/cx.dll", std::string(kCxOffset, '\0') + cx);
  }
  const std::string source = folder + "/sinidx.db";
  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  vr_fuzz::WriteScratchFile("work/.keep", "");
  vr_fuzz::WriteScratchFile("index/.keep", "");  // the index run makes its index folder before it builds

  std::unique_ptr<CVRDictionary> made = CreateDictionary("HDH", "sinidx", source, work, kCode, kId);
  auto* book = dynamic_cast<CHDH*>(made.get());
  if (!book) return 0;
  Ask(*book, locator);
  EBPositionMap positions;
  vr_fuzz::CollectWords([&](IndexWordCollector& words) {
    for (char kind : {'f', 'b', 'k'}) book->CollectIndexWords(words, positions, kind);
  });
  book->WriteDivisionMap(positions, work, 0);
  MakeIndexNow(*book, vr_fuzz::ScratchFolder() + "/index");
  Ask(*book, locator);
  vr_fuzz::FollowLinkedMedia(*book, 4, 8);
  vr_fuzz::ExerciseDictionary(std::move(made));
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  using hdh_fixture::Book;
  auto pack = [](const Book& book, bool compactCx) {
    std::vector<std::string> parts;
    const auto files = hdh_fixture::MakeBookFiles(book);
    const hdh_fixture::KindNames names = hdh_fixture::NamesOfKind(0);
    for (const char* want : {names.sinidx, names.title, names.titlez, names.itemloc, names.item, "cx.dll",
                             names.pictIdx, names.pictDat, "META.STG"}) {
      std::string bytes;
      for (const auto& [name, content] : files) {
        if (name == want) bytes = content;
      }
      if (compactCx && std::string(want) == "cx.dll") bytes = bytes.substr(kCxOffset, 3312);
      parts.push_back(bytes);
    }
    parts.push_back("1000");
    return vr_fuzz::JoinParts(parts);
  };
  const Book sample = hdh_fixture::SampleBook();
  sink("sample", pack(sample, true));
  Book whole = sample;
  whole.cxCandidate = 2;
  sink("whole-cx", pack(whole, false));
  // Damaged: a title table that claims more, locators past the file, a
  // packed block with a huge head, picture records past the data.
  Book damaged = sample;
  damaged.items.push_back(std::string("<TOC>") + std::string(70, '<') + "<A REFID=\"<META #" + "</A></BODY>");
  std::string packed = pack(damaged, true);
  sink("damaged-text", packed);
  std::vector<std::string> parts;
  {
    const auto files = hdh_fixture::MakeBookFiles(sample);
    for (const char* want : {"sinidx.db", "Title.dat", "Titlez.dat", "Itemloc.dat", "Item.dat"}) {
      for (const auto& [name, content] : files) {
        if (name == want) parts.push_back(content);
      }
    }
    vr_fuzz::PatchU32(parts[1], 24, 0xFFFFFFFF);  // Title.dat: record base
    vr_fuzz::PatchU32(parts[3], 0, 0xF0FFFFFF);   // Itemloc.dat: an offset past the file
    vr_fuzz::PatchU32(parts[4], 4 + 2, 0xFFFFFFFF);  // Item.dat: the first block's head
    parts.push_back(hdh_fixture::MakeCxDll(sample.tables, 0).substr(kCxOffset, 3312));
    parts.push_back(std::string("PIDX") + std::string("\x03\0\0\0", 4) + std::string(12, '\xFF'));
    parts.push_back("short");
    parts.push_back(hdh_fixture::MakeCompoundFile({{"I00000003", "abc"}}).substr(0, 1000));
    parts.push_back("-99999999999");
  }
  sink("damaged-files", vr_fuzz::JoinParts(parts));
  sink("empty", vr_fuzz::JoinParts(std::vector<std::string>(10)));
}
