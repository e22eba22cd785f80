// Hostile entry markup through every IDM title's renderer, inside each
// element whose tags or content the title copies: nothing live and no
// address of the hostile host reaches the page, and the entry's own word
// still shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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
        t.wraps, std::string(t.name) + ", ");
  }
}

// The same through the installed titles whose copied tags let an address
// through before: each entry written into a title's archives by its
// generator, read back by the title's GetHTML.
TEST(HostilePages, NothingLiveReachesAnInstalledIdmTitlesPage) {
  test_support::SettingsSandbox sandbox;
  using Install = idm_test::IdmInstall;
  const struct {
    const char* name;
    std::function<std::unique_ptr<CVRDictionary>(const Install&, const std::string& entry)> open;
    std::vector<std::string> wraps;
  } titles[] = {
      {"LDOCE5",
       [](const Install& i, const std::string& entry) -> std::unique_ptr<CVRDictionary> {
         fixtures::WriteLdoce5Title(i.root(), {.records = {{"<hwd>x</hwd>", "x", "<Entry><Head>" + entry + "</Entry>"}}});
         return i.Make<CVRIDM_LDOCE5>(4);
       },
       {"#", "<PLURALFORM>#</PLURALFORM>", "<SYN>#</SYN>", "<REFHWD>#</REFHWD>"}},
      {"OALD8",
       [](const Install& i, const std::string& entry) -> std::unique_ptr<CVRDictionary> {
         fixtures::WriteOald8Title(i.root(), {{"x", "x", "<entry>" + entry + "</entry>"}});
         return i.Make<CVRIDM_OALD8>(10);
       },
       {"<table><tr><td>#</td></tr></table>"}},
      {"MED2",
       [](const Install& i, const std::string& entry) -> std::unique_ptr<CVRDictionary> {
         fixtures::WriteMed2Title(i.root(), {"<ENTRY>" + entry + "</ENTRY>"});
         return i.Make<CVRIDM_MED2>(8);
       },
       {"<table><tr><td>#</td></tr></table>"}},
      {"CALD3",
       [](const Install& i, const std::string& entry) -> std::unique_ptr<CVRDictionary> {
         fixtures::WriteCald3Title(i.root(), {.records = {{"x", entry}}});
         return i.Make<CVRIDM_CALD3>(7);
       },
       {"#", "<table border=\"1\">#</table>"}},
      {"OLT1",
       [](const Install& i, const std::string& entry) -> std::unique_ptr<CVRDictionary> {
         fixtures::WriteOlt1Title(i.root(), {{"x", "<body>" + entry}});
         return i.Make<CVRIDM_OLT1>(1);
       },
       {"<table><tr><td>#</td></tr></table>"}},
  };
  for (const auto& t : titles) {
    hostile::ExpectInert(
        [&](const std::string& entry) {
          const Install install;
          const std::unique_ptr<CVRDictionary> dic = t.open(install, entry);
          std::string title, html;
          dic->GetHTML(0, {}, false, 16, title, html);
          return html;
        },
        t.wraps, std::string(t.name) + ", ");
  }
}

}  // namespace
