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
  return 0;
}
