// Writes the seed inputs of the EB fuzz target from the fixture generator:
// a plain book, its S-EBXA form, its compressed EPWING forms, a NewSS member
// and a few damaged variants. Run by hand: eb_fuzz_seeds <folder>.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/fixtures/eb_book.h"
#include "tests/fixtures/eb_encoders.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eb_fuzz_seeds <folder>\n");
    return 2;
  }
  using namespace eb_fixture;
  const SampleBook book = MakeSampleBook(12);
  const std::string dir = argv[1];
  auto write = [&](const std::string& name, char mode, const std::string& bytes) {
    std::ofstream(dir + "/" + name, std::ios::binary) << mode << bytes;
  };
  write("plain", 0, book.stream);
  write("plain_single_byte", 0x10, book.stream);
  write("sebxa", 0, EncodeSebxa(book.stream));
  write("comp_epwing", 1 | 4, EncodeCompEpwing(book.stream, false));
  write("comp_epwing_v6", 2 | 4, EncodeCompEpwing(book.stream, true));
  const auto members = EncodeNewSS(book.stream);
  write("newss_body", 3 | 4, members.back().file);
  write("plain_cut", 0, book.stream.substr(0, book.stream.size() / 2 + 999));
  std::string huge = book.stream;
  for (size_t i = 0; i < book.areas.size(); ++i) {
    if (book.areas[i].id == 0x00) huge[16 + 16 * i + 6] = '\x7F';  // the body's page count in the billions
  }
  write("plain_huge_area", 0, huge);

  // A book with every index the index run walks, a menu and a picture; cut
  // short; with its word index leading into itself; with huge entry counts.
  const IndexedBook indexed = MakeIndexedBook();
  write("indexed", 0, indexed.stream);
  write("indexed_single_byte", 0x10, indexed.stream);
  write("indexed_cut", 0, indexed.stream.substr(0, indexed.stream.size() - 3 * kPage - 100));
  std::string cyclic = indexed.stream;
  std::string counts = indexed.stream;
  for (size_t i = 0; i < indexed.stream.size() / kPage; ++i) {
    const size_t page = i * kPage;
    if (i > 0 && (cyclic[page] == '\x20' || cyclic[page] == '\x00') && cyclic[page + 2] == '\x00' &&
        cyclic[page + 3] == '\x02' && cyclic[page + 1] == '\x0A') {
      cyclic.replace(page + 4 + 10, 4, U32BE(static_cast<uint32_t>(i + 1)));  // the word index's own page
    }
    if (static_cast<uint8_t>(counts[page]) == 0xC0) counts.replace(page + 2, 2, "\xFF\xFF");
  }
  write("indexed_cyclic", 0, cyclic);
  write("indexed_huge_counts", 0, counts);
  return 0;
}
