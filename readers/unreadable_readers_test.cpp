// The readers of the formats whose entries cannot be read (CCJAD, Curalex3):
// they are made and listed, but index nothing and show a short notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/index_batch.h"
#include "readers/formats/ccjad/ccjad.h"
#include "readers/formats/curalex3/curalex3.h"
#include "tests/fixtures/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCode = "0123456789ABCDEF0123456789ABCDEF";

struct ReaderCase {
  const char* name;
  std::function<std::unique_ptr<CVRDictionary>(const std::string& work)> make;
  const char* text;  // written out from the notice each format shows
};

const ReaderCase kReaders[] = {
    {"CCJAD",
     [](const std::string& work) {
       return std::make_unique<CVRCCJAD>("ccjad", "/books/CCJAD", kCode, 5, work);
     },
     "[CCJAD: entries cannot be read]"},
    {"qmx",
     [](const std::string& work) {
       return std::make_unique<CVRCuralex3>("qmx", "/books/med/data.qmx", kCode, 6, work);
     },
     "[qmx: entries cannot be read]"},
};

// Every path below a folder, so that a test sees anything written there.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& e : fs::recursive_directory_iterator(folder)) paths.push_back(e.path().string());
  return paths;
}

// The base reports success for an index routine that does nothing, and the
// index run would mark such a dictionary "OK" that no search can find: these
// readers say that they made no index, and write nothing.
TEST(UnreadableReaders, MakeIndexFailsAndWritesNothing) {
  for (const ReaderCase& r : kReaders) {
    SCOPED_TRACE(r.name);
    fixtures::ScopedTempDir dir;
    const std::string index = dir.Path("index"), work = dir.Path("work");
    fs::create_directories(index);
    fs::create_directories(work);
    std::unique_ptr<CVRDictionary> dic = r.make(work);
    EXPECT_FALSE(MakeIndexNow(*dic, index));
    IndexMakeOptions options;
    options.headToKeyword = false;
    options.bodyDividing = 1;
    IndexMergeBatch sink(index);
    EXPECT_FALSE(dic->MakeIndex(sink, options));
    EXPECT_TRUE(sink.Flush());
    EXPECT_TRUE(Listing(index).empty());
    EXPECT_TRUE(Listing(work).empty());
  }
}

// No browse order of their own: without a divmap.dat there is no item, and
// one that holds no whole item value (cut, or a lone end value with a cut
// record after it) gives none either; nothing throws.
TEST(UnreadableReaders, NoItemsWithoutAWholeBrowseOrder) {
  for (const ReaderCase& r : kReaders) {
    for (const char* divmap : {"", "\x01\x02\x03", "\xFF\xFF\xFF\xFF\x0A\x00\x00"}) {
      SCOPED_TRACE(std::string(r.name) + " divmap of " + std::to_string(std::string(divmap).size()));
      fixtures::ScopedTempDir dir;
      if (*divmap) dir.Write("divmap.dat", divmap);
      std::unique_ptr<CVRDictionary> dic = r.make(dir.path());
      uint32_t item = 7;
      EXPECT_NO_THROW({
        EXPECT_EQ(dic->GetItemCount(), 0u);
        EXPECT_FALSE(dic->GetItemAt(0, &item));
        EXPECT_FALSE(dic->GetNextItem(0, &item));
        EXPECT_FALSE(dic->GetPrevItem(0, &item));
      });
      EXPECT_EQ(item, 7u);
    }
  }
}

// A divmap.dat left in the working folder is the base's to read: numbered
// items for CCJAD, the stored ids for Curalex3.
TEST(UnreadableReaders, ALeftBrowseOrderIsReadByTheBase) {
  const std::string values("\x0A\x00\x00\x00\x14\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
  const uint32_t secondItem[] = {1, 20};
  for (size_t i = 0; i < std::size(kReaders); ++i) {
    SCOPED_TRACE(kReaders[i].name);
    fixtures::ScopedTempDir dir;
    dir.Write("divmap.dat", values);
    std::unique_ptr<CVRDictionary> dic = kReaders[i].make(dir.path());
    EXPECT_EQ(dic->GetItemCount(), 2u);
    uint32_t item = 0;
    EXPECT_TRUE(dic->GetItemAt(1, &item));
    EXPECT_EQ(item, secondItem[i]);
  }
}

TEST(UnreadableReaders, HeadingsAndEntriesSayThatTheyCannotBeRead) {
  for (const ReaderCase& r : kReaders) {
    SCOPED_TRACE(r.name);
    fixtures::ScopedTempDir dir;
    std::unique_ptr<CVRDictionary> dic = r.make(dir.path());
    std::string heading = "earlier";
    dic->GetUTF8HeadWord(3, heading);
    EXPECT_EQ(heading, r.text);
    std::string title = "kept", html = "<p>before</p>";
    dic->GetHTML(3, {1, 2}, true, 16, title, html);
    EXPECT_EQ(html, std::string("<p>before</p><p>") + r.text + "</p>");
    EXPECT_EQ(title, "kept");
    std::u16string plain;
    dic->GetPlainText(3, plain);
    const std::string text = r.text;  // ASCII: one UTF-16 unit a byte
    EXPECT_EQ(plain, std::u16string(text.begin(), text.end()) + u"\n");
    char raw[8] = {0};
    EXPECT_FALSE(dic->GetRawHeadWord(3, raw, sizeof raw));
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
