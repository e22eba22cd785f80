// The books of the HDH tests: the fixture's book written into a fresh folder
// and opened as the factory opens it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "readers/formats/hdh/hdh.h"
#include "tests/fixtures/hdh_book.h"
#include "tests/fixtures/temp_dir.h"

namespace hdh_test {

inline constexpr uint32_t kId = 0x2A;
inline const std::string kCode = "0000000000000000000000000000002A";

struct OpenBook {
  fixtures::ScopedTempDir dir{"hdh"};
  int book_kind = 0;
  std::unique_ptr<CHDH> book;
  int result = 0;
  std::string path;

  explicit OpenBook(const hdh_fixture::Book& fixture) : book_kind(fixture.kind) {
    path = hdh_fixture::WriteBook(dir.path(), fixture);
    std::filesystem::create_directories(dir.Path("work"));
    Open();
  }
  void Open() {
    book = std::make_unique<CHDH>("Sample", kCode, kId, dir.Path("work"));
    result = CHDH::SetUpFiles(*book, path, book_kind);
  }
  // Replaces one of the book's files (then Open again to see it at set-up).
  void Replace(const std::string& name, const std::string& bytes) { dir.Write(name, bytes); }
};

inline std::string BE32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
inline std::string LE32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

}  // namespace hdh_test
