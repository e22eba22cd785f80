// Writes a generated EPWING book to a folder, as it would lie on a disc: the
// CATALOGS file, three sub-books with their index areas, the text with
// external characters of both widths, the media and the GAIJI fonts. For
// trying the manager and the viewer by hand on a book with external
// characters (the manager finds it under the folder, registers and indexes
// it; the viewer searches it).
//   write_epwing_book <folder> [generated entries]
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "platform/atomic_file.h"
#include "platform/path.h"
#include "tests/fixtures/epwing_book.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: write_epwing_book <folder> [generated entries]\n";
    return 2;
  }
  const int generated = argc == 3 ? atoi(argv[2]) : 40;
  if (generated < 0 || generated > 100000) {
    std::cerr << "the number of generated entries must lie between 0 and 100000\n";
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(argv[1], ec);
  const epwing_fixture::EpwingBook book = epwing_fixture::MakeEpwingBook(generated);
  for (const auto& [path, bytes] : epwing_fixture::EpwingBookFiles(book)) {
    const std::filesystem::path file = folder / path;
    if (!platform::CreateDirectories(file.parent_path().string()) ||
        !platform::WriteFileAtomically(file.string(), bytes)) {
      std::cerr << "cannot write " << file.string() << "\n";
      return 1;
    }
  }
  std::cout << folder.string() << "\n";
  return 0;
}
