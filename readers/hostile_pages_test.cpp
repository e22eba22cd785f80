// Hostile entry markup through every IDM title's renderer, inside each
// element whose tags or content the title copies: nothing live and no
// address of the hostile host reaches the page, and the entry's own word
// still shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/preferences.h"
#include "readers/idm/cald2/cald2_dictionary.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/cge/cge_dictionary.h"
#include "readers/idm/laad2/laad2_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "readers/idm/oald7/oald7_dictionary.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "readers/idm/ocoll2e/ocoll2e_dictionary.h"
#include "readers/idm/olt1/olt1_dictionary.h"
#include "tests/fixtures/cald3_title.h"
#include "tests/fixtures/ldoce5_title.h"
#include "tests/fixtures/med2_title.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/fixtures/olt1_title.h"
#include "tests/support/hostile_markup.h"
#include "tests/support/hostile_readers.h"
#include "tests/support/idm_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kHost[] = "http://evil.invalid";

struct Title {
  const char* name;
  std::function<std::unique_ptr<CVRIDM>()> make;
  // Entries around "#": the elements whose tags or content the title copies.
  std::vector<std::string> wraps;
};

template <class T>
std::function<std::unique_ptr<CVRIDM>()> Make(uint32_t type, const char* folder) {
  return [type, folder] {
    return std::unique_ptr<CVRIDM>(new T(type, folder, std::string("/nowhere/") + folder, kCode, 1, ""));
  };
}

TEST(HostilePages, NothingLiveReachesAnIdmPage) {
  const std::vector<Title> titles = {
      {"OALD7", Make<CVRIDM_OALD7>(0, "oald7"), {"#", "<span class=\"x\">#</span>", "<p:x>#</p:x>"}},
      {"OALD8", Make<CVRIDM_OALD8>(10, "oald8.data"),
       {"#", "<table><tr><td>#</td></tr></table>", "<entry><h-g>#</h-g></entry>"}},
      {"LDOCE5", Make<CVRIDM_LDOCE5>(4, "ldoce5.data"),
       {"<Head>#", "<Head><PLURALFORM>#</PLURALFORM>", "<Head><PASTTENSE>#</PASTTENSE>", "<Head><SYN>#</SYN>",
        "<Head><OPP>#</OPP>",
        "<Head><REFHWD>#</REFHWD>", "<Head><i>#</i>"}},
      {"LAAD2", Make<CVRIDM_LAAD2>(5, "laad2"), {"<body>#", "<body><span class=\"x\">#</span>"}},
      {"MED2", Make<CVRIDM_MED2>(8, "med2"),
       {"#", "<table><tbody><tr><td>#</td></tr></tbody></table>", "<span style=\"color:red\">#</span>"}},
      {"CALD3", Make<CVRIDM_CALD3>(7, "cald3"), {"#", "<table border=\"1\">#</table>"}},
      {"CGE", Make<CVRIDM_CGE>(12, "cge"),
       {"#", "<span>#</span>", "<div><table><tr><td>#</td></tr></table></div>", "<Char style=\"x\">#</Char>"}},
      {"CALD2", Make<CVRIDM_CALD2>(6, "cald2"), {"#", "<div class=\"runon\">#</div>"}},
      {"OLT1", Make<CVRIDM_OLT1>(1, "olt1"), {"<body>#", "<body><table><tr><td>#</td></tr></table>"}},
      {"OCOLL2E", Make<CVRIDM_OCOLL2E>(2, "ocoll2e"), {"#"}},
  };
  for (const Title& t : titles) {
    const std::unique_ptr<CVRIDM> title = t.make();
    hostile::ExpectInert(
        [&](const std::string& xml) {
          std::string html;
          title->XMLToHTML(xml, html);
          return html;
        },
        t.wraps, std::string(t.name) + ", ", hostile::WithoutNul);  // a value ends at a zero byte
  }
}

// Style values in the style attributes that titles copy.
TEST(HostilePages, NoCopiedStyleOfAnIdmPageLoadsAnything) {
  const std::vector<Title> titles = {
      {"MED2", Make<CVRIDM_MED2>(8, "med2"), {"<span style=\"#\">KeptWord</span>"}},
      {"CGE", Make<CVRIDM_CGE>(12, "cge"), {"<Char style=\"#\">KeptWord</Char>", "<span style=\"#\">KeptWord</span>"}},
      {"LAAD2", Make<CVRIDM_LAAD2>(5, "laad2"), {"<body><span style=\"#\">KeptWord</span>"}},
  };
  for (const Title& t : titles) {
    const std::unique_ptr<CVRIDM> title = t.make();
    hostile::ExpectInertStyles(
        [&](const std::string& xml) {
          std::string html;
          title->XMLToHTML(xml, html);
          return html;
        },
        t.wraps, std::string(t.name) + ", ", hostile::WithoutNul);
  }
}

// The same through the installed titles whose copied tags let an address
// through before: each entry written into a title's archives by its
// generator, read back by the title's GetHTML.
TEST(HostilePages, NothingLiveReachesAnInstalledIdmTitlesPage) {
  test_support::SettingsSandbox sandbox;
  using Install = idm_test::IdmInstall;
  using Entries = std::vector<std::string>;
  const struct {
    const char* name;
    // The title installed with a record an entry.
    std::function<std::unique_ptr<CVRDictionary>(const Install&, const Entries&)> open;
    std::vector<std::string> wraps;
  } titles[] = {
      {"LDOCE5",
       [](const Install& i, const Entries& entries) -> std::unique_ptr<CVRDictionary> {
         std::vector<fixtures::Ldoce5Record> records;
         for (const std::string& e : entries) records.push_back({"<hwd>x</hwd>", "x", "<Entry><Head>" + e + "</Entry>"});
         fixtures::WriteLdoce5Title(i.root(), {.records = records});
         return i.Make<CVRIDM_LDOCE5>(4);
       },
       {"#", "<PLURALFORM>#</PLURALFORM>", "<SYN>#</SYN>", "<REFHWD>#</REFHWD>"}},
      {"OALD8",
       [](const Install& i, const Entries& entries) -> std::unique_ptr<CVRDictionary> {
         std::vector<fixtures::Oald8Record> records;
         for (const std::string& e : entries) records.push_back({"x", "x", "<entry>" + e + "</entry>"});
         fixtures::WriteOald8Title(i.root(), records);
         return i.Make<CVRIDM_OALD8>(10);
       },
       {"<table><tr><td>#</td></tr></table>"}},
      {"MED2",
       [](const Install& i, const Entries& entries) -> std::unique_ptr<CVRDictionary> {
         std::vector<std::string> records;
         for (const std::string& e : entries) records.push_back("<ENTRY>" + e + "</ENTRY>");
         fixtures::WriteMed2Title(i.root(), records);
         return i.Make<CVRIDM_MED2>(8);
       },
       {"<table><tr><td>#</td></tr></table>"}},
      {"CALD3",
       [](const Install& i, const Entries& entries) -> std::unique_ptr<CVRDictionary> {
         std::vector<fixtures::Cald3Record> records;
         for (const std::string& e : entries) records.push_back({"x", e});
         fixtures::WriteCald3Title(i.root(), {.records = records});
         return i.Make<CVRIDM_CALD3>(7);
       },
       {"#", "<table border=\"1\">#</table>"}},
      {"OLT1",
       [](const Install& i, const Entries& entries) -> std::unique_ptr<CVRDictionary> {
         std::vector<fixtures::IdmTitledEntry> records;
         for (const std::string& e : entries) records.push_back({"x", "<body>" + e});
         fixtures::WriteOlt1Title(i.root(), records);
         return i.Make<CVRIDM_OLT1>(1);
       },
       {"<table><tr><td>#</td></tr></table>"}},
  };
  for (const auto& t : titles) {
    for (const std::string& wrap : t.wraps) {
      Entries entries, names;
      for (const hostile::Piece& p : hostile::Corpus(kHost)) {
        if (!hostile::WithoutNul(p)) continue;  // a value ends at a zero byte
        entries.push_back(wrap);
        entries.back().replace(wrap.find('#'), 1, p.markup + hostile::kKeptText);
        names.push_back(p.name);
      }
      const Install install;
      const std::unique_ptr<CVRDictionary> dic = t.open(install, entries);
      for (size_t i = 0; i < entries.size(); ++i) {
        std::string title, html;
        dic->GetHTML(static_cast<uint32_t>(i), {}, false, 16, title, html);
        hostile::ExpectPageInert(html, std::string(t.name) + ", " + names[i] + ": " + entries[i]);
      }
    }
  }
}

// The corpus and the style values (as spans) through every road by which a
// reader puts its data on a page (titles, headwords, headings, bodies, link
// texts, table names), each dictionary written by its generator and shown
// by the reader: nothing live and no address of the hostile host reaches
// the page, the word after each piece shows, and the entry's title is page
// text: no tag, no "<" that could end the page's <title>.
TEST(HostilePages, NothingLiveReachesAPageOrATitleByAnyReader) {
  test_support::SettingsSandbox sandbox;
  std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  std::vector<hostile::Piece> pieces = hostile::Corpus(kHost);
  for (hostile::Piece& span : hostile::StyleSpans(kHost)) pieces.push_back(std::move(span));
  uint32_t id = 0x100;
  for (const hostile::ReaderPath& path : hostile::ReaderPaths()) {
    SCOPED_TRACE(path.name);
    std::vector<const hostile::Piece*> carried;
    for (const hostile::Piece& piece : pieces) {
      if (!path.carries || path.carries(piece)) carried.push_back(&piece);
    }
    // One dictionary for all pieces, an entry each, where the place allows.
    std::vector<hostile::Written> written;
    std::vector<std::string> markups;
    for (const hostile::Piece* piece : carried) markups.push_back(piece->markup + hostile::kKeptText);
    if (path.single) {
      for (const std::string& m : markups) written.push_back(path.write({m}, ++id));
    } else {
      written.push_back(path.write(markups, ++id));
    }
    for (size_t i = 0; i < carried.size(); ++i) {
      const hostile::Written& w = written[path.single ? i : 0];
      ASSERT_TRUE(w.dic);
      ASSERT_EQ(w.entryKeys.size(), path.single ? 1 : carried.size());
      const std::string& name = carried[i]->name;
      std::string title, html;
      w.dic->GetHTML(w.entryKeys[path.single ? 0 : i], {0}, true, 16, title, html);
      hostile::ExpectPageInert(html, name, path.shown);
      EXPECT_EQ(title.find('<'), std::string::npos) << name << "\n-> " << title;
      if (path.title) {
        EXPECT_NE(title.find(hostile::kKeptText), std::string::npos) << name << "\n-> " << title;
      }
    }
  }
}

}  // namespace
