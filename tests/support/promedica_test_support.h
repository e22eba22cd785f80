// Shared pieces of the Promedica 3 tests: the synthetic byte transform
// installed for a test's duration, a sample installation in a temporary
// folder, and the escape text of the renderers as a string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "readers/formats/promedica/promedica_descramble.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fixtures/promedica_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace promedica_test {

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;

// Installs the fixture's synthetic permutation as the reader's transform.
class ScopedSyntheticTransform {
 public:
  ScopedSyntheticTransform() {
    g_promedica_byte_descrambler = fixtures::PromedicaSyntheticDescramble;
  }
  ~ScopedSyntheticTransform() { g_promedica_byte_descrambler = nullptr; }
  ScopedSyntheticTransform(const ScopedSyntheticTransform&) = delete;
  ScopedSyntheticTransform& operator=(const ScopedSyntheticTransform&) = delete;
};

// An installation written into a fresh folder ("pm3"), with a working
// folder ("work") and an index folder ("index").
class Installation {
 public:
  explicit Installation(
      const fixtures::PromedicaInstallation& setup = fixtures::SamplePromedicaInstallation())
      : dir_("pm3") {
    fixtures::WritePromedicaInstallation(folder(), setup);
    std::filesystem::create_directories(workFolder());
    std::filesystem::create_directories(indexFolder());
  }
  std::string folder() const { return dir_.Path("pm3"); }
  std::string workFolder() const { return dir_.Path("work"); }
  std::string indexFolder() const { return dir_.Path("index"); }
  // A file of the installation by its path below the root folder.
  std::string file(const std::string& name) const { return folder() + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    dir_.Write("pm3/" + name, bytes);
  }
  void Remove(const std::string& name) const { std::filesystem::remove(file(name)); }

  std::unique_ptr<CPromedica3> Open(uint32_t id = 0x2A) const {
    return std::make_unique<CPromedica3>("Promedica", folder(), "CODE", id, workFolder());
  }

 private:
  fixtures::ScopedTempDir dir_;
};

// The escape text a reader writes for an item (ESC_END included, nothing
// after it), with the buffer capacity given.
inline std::string EntryText(CPromedica3& dic, uint32_t itemId,
                             int capacity = kEscapeTextWorkSize) {
  std::vector<char> buffer(static_cast<size_t>(capacity) + 16, '\x7F');
  dic.ReadEntryText(itemId, buffer.data(), capacity);
  // The text runs to its ESC_END; no byte past the capacity is touched.
  for (size_t i = static_cast<size_t>(capacity); i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], '\x7F');
  EscapeTextCursor cursor(ByteView(buffer.data(), static_cast<size_t>(capacity)));
  EscapeItem item;
  while (cursor.Next(item, true)) {
  }
  EXPECT_TRUE(cursor.ended()) << "no ESC_END within the capacity";
  return std::string(buffer.data(), cursor.pos());
}

// The headword escape text of an item (ESC_END included).
inline std::string HeadwordText(CPromedica3& dic, uint32_t itemId,
                                size_t capacity = kHeadingBufferSize) {
  std::vector<char> buffer(capacity + 16, '\x7F');
  dic.GetRawHeadWord(itemId, buffer.data(), capacity);
  for (size_t i = capacity; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '\x7F');
  EscapeTextCursor cursor(ByteView(buffer.data(), capacity));
  EscapeItem item;
  while (cursor.Next(item, true)) {
  }
  EXPECT_TRUE(cursor.ended()) << "no ESC_END within the capacity";
  return std::string(buffer.data(), cursor.pos());
}

// What RenderBody writes for a record, with its result.
struct Rendered {
  std::string text;  // without an ending
  int result = 0;
};
inline Rendered RenderBodyRecord(std::string record, size_t capacity = 100000) {
  std::vector<char> buffer(capacity);
  EscapeTextWriter out(buffer.data(), capacity);
  Rendered r;
  r.result = CPromedica3::RenderBody(
      std::span<uint8_t>(reinterpret_cast<uint8_t*>(record.data()), record.size()), out);
  r.text.assign(buffer.data(), out.size());
  return r;
}
// The body record whose field 18 is the document (scrambled).
inline Rendered RenderDocument(const std::string& document) {
  fixtures::PromedicaMainPlan m;
  m.document = document;
  return RenderBodyRecord(fixtures::PromedicaBodyRecord(m));
}
inline std::string RenderTermRecord(const std::string& record, size_t capacity = 100000) {
  std::vector<char> buffer(capacity);
  EscapeTextWriter out(buffer.data(), capacity);
  CPromedica3::RenderTermBody(ByteView(record.data(), record.size()), out);
  return std::string(buffer.data(), out.size());
}

}  // namespace promedica_test
