// Shared pieces of the E-DIC 2 tests: a data set written into a fresh
// folder ("x/dicts"), with a working folder and an index folder, and a
// divmap.dat worked out from where the generator put each body.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "readers/formats/edic2/edic2_reader.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace edic2_test {

inline constexpr uint32_t kDicId = 0x00ABCDEF;

class DataSet {
 public:
  explicit DataSet(const fixtures::Edic2DataSet& set = fixtures::SampleEdic2DataSet()) : dir_("edic2") {
    fixtures::WriteEdic2DataSet(dicts(), set);
    std::filesystem::create_directories(workFolder());
    std::filesystem::create_directories(indexFolder());
    set_ = set;
  }
  std::string dicts() const { return dir_.Path("x/dicts"); }
  std::string workFolder() const { return dir_.Path("work"); }
  std::string indexFolder() const { return dir_.Path("index"); }
  const fixtures::ScopedTempDir& dir() const { return dir_; }

  // divmap.dat of every item of every table, as the tables lie in the
  // generated containers: 2 bytes table, 4 bytes offset, 4 bytes length.
  std::string DivMap() const {
    std::string out;
    for (size_t t = 0; t < set_.tables.size(); ++t) {
      const std::string container = fixtures::Edic2TableContainer(set_.tables[t]);
      size_t from = 1024;
      for (const fixtures::Edic2Item& item : set_.tables[t].items) {
        const std::string body = fixtures::Edic2Body(item);
        const size_t at = container.find(body, from);
        from = at + body.size();
        for (uint64_t v : {uint64_t{t}, uint64_t{at}, uint64_t{body.size()}}) {
          const int width = out.size() % 10 == 0 ? 2 : 4;
          for (int i = 0; i < width; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
        }
      }
    }
    return out;
  }
  void WriteDivMap() const { dir_.Write("work/divmap.dat", DivMap()); }

  std::unique_ptr<CVREDIC2> Open(uint32_t id = kDicId) const {
    return std::make_unique<CVREDIC2>("E-DIC 2 sample", dicts(), "CODE", id, workFolder());
  }

 private:
  fixtures::ScopedTempDir dir_;
  fixtures::Edic2DataSet set_;
};

}  // namespace edic2_test
