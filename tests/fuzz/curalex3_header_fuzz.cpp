// Fuzz target of the Curalex3 header and its factory step. The input is a
// data file, written as "data.qmx". Its header is read three ways: as
// stored (no transform file, no function), through a substitution table file
// in the data folder, and through the tests' synthetic function. Each way
// runs the probe and the factory's "qmx" step, which must agree (the step
// makes its reader exactly when the probe says yes), and a reader so made
// is listed, rendered, indexed and searched as every reader is.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "common/byte_view.h"
#include "readers/factory.h"
#include "readers/formats/curalex3/curalex3.h"
#include "readers/formats/curalex3/curalex3_header.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";
constexpr uint32_t kId = 46;

// A synthetic product scrambling for the table file: byte b is stored as
// 167 * b + 13 (a permutation, since 167 is odd); the table maps back.
uint8_t TableScramble(uint8_t b) { return static_cast<uint8_t>(167 * b + 13); }
std::string HeaderTable() {
  std::string table(256, '\0');
  for (int b = 0; b < 256; ++b) table[TableScramble(static_cast<uint8_t>(b))] = static_cast<char>(b);
  return table;
}

enum class Way { kAsStored, kTableFile, kFunction };

void ReadOneWay(Way way, const std::string& path, std::string_view bytes) {
  const std::string dataHome = vr_fuzz::ScratchFolder() + (way == Way::kTableFile ? "/table" : "/plain");
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  g_curalex3_header_descrambler = way == Way::kFunction ? fixtures::UnscrambleTest : nullptr;

  Curalex3Header header;
  ReadCuralex3Header(ByteView(bytes), header);
  std::string title = "before";
  const bool detected = DetectCuralex3(path.c_str(), title);
  if (!detected && title != "before") std::abort();  // the title is written on success only

  const std::string work = vr_fuzz::ScratchFolder() + "/work";
  std::unique_ptr<CVRDictionary> dic = CreateDictionary("Curalex3", "qmx", path, work, kCode, kId);
  if ((dic != nullptr) != detected) std::abort();
  if (!dic) return;
  if (!dynamic_cast<CVRCuralex3*>(dic.get())) std::abort();
  // Made from the header alone: nothing is created in the working folder.
  std::error_code ec;
  if (std::filesystem::exists(work, ec)) std::abort();
  vr_fuzz::ExerciseDictionary(std::move(dic));
}

// Seeds: a header, stored as the given way expects it.
std::string Stored(Way way, std::string bytes) {
  const size_t n = std::min<size_t>(bytes.size(), Curalex3Header::kSize);
  if (way == Way::kTableFile) {
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(TableScramble(static_cast<uint8_t>(bytes[i])));
  } else if (way == Way::kFunction) {
    fixtures::ScrambleTest({reinterpret_cast<uint8_t*>(bytes.data()), n});
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (vr_fuzz::ScratchFolder().empty()) return 0;
  vr_fuzz::UseScratchSettings();
  vr_fuzz::ClearScratchFolder();
  static const std::string table = HeaderTable();
  vr_fuzz::WriteScratchFile("table/quillmarsh/transforms/curalex3-header.bin", table);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = vr_fuzz::WriteScratchFile("med/data.qmx", bytes);
  for (Way way : {Way::kAsStored, Way::kTableFile, Way::kFunction}) ReadOneWay(way, path, bytes);
  g_curalex3_header_descrambler = nullptr;
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  const std::string magic("qmx\0", 4);
  const std::string title = "\x93\xEC\x8E\x52\x93\xB0";  // 南山堂
  const struct {
    const char* name;
    Way way;
  } ways[] = {{"stored", Way::kAsStored}, {"table", Way::kTableFile}, {"function", Way::kFunction}};
  for (const auto& w : ways) {
    const std::string n = w.name;
    sink(n + "_good", Stored(w.way, fixtures::Curalex3Bytes(magic, 1, title)));
    sink(n + "_exactly_header", Stored(w.way, fixtures::Curalex3Bytes(magic, 1, title, 300)));
    sink(n + "_title_fills_field", Stored(w.way, fixtures::Curalex3Bytes(magic, 1, std::string(300, '\x82'))));
  }
  // Damaged: cut short, another number, a magic without its zero, a title of
  // lead bytes only.
  sink("cut_299", fixtures::Curalex3Bytes(magic, 1, title, 299));
  sink("cut_4", magic);
  sink("number_huge", fixtures::Curalex3Bytes(magic, 0xFFFFFFFFu, title));
  sink("magic_without_zero", fixtures::Curalex3Bytes("qmxx", 1, title));
  sink("lead_bytes_title", fixtures::Curalex3Bytes(magic, 1, std::string(255, '\x81') + '\0'));
}
