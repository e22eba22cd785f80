// Every road by which a reader puts text of its data on a page: for each, a
// dictionary written by the fixture generators with a given markup in one
// place of its data (its title, a headword, a heading, a body, a link's
// text...), opened as the viewer opens it. The hostile-markup tests feed
// the corpus of hostile_markup.h through each and show the entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "readers/eb/eb_book_creation.h"
#include "readers/factory.h"
#include "readers/formats/edic2/edic2_reader.h"
#include "readers/formats/hdh/hdh.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "readers/formats/roboword/roboword.h"
#include "readers/formats/roboword/roboword_support_text.h"
#include "readers/formats/royalfj/royalfj.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "readers/idm/cald3/cald3_dictionary.h"
#include "readers/idm/ldoce5/ldoce5_dictionary.h"
#include "readers/idm/med2/med2_dictionary.h"
#include "readers/idm/oald8/oald8_dictionary.h"
#include "tests/fixtures/cald3_title.h"
#include "tests/fixtures/edic2_fixture.h"
#include "tests/fixtures/hdh_book.h"
#include "tests/fixtures/ldoce5_title.h"
#include "tests/fixtures/logovista_book.h"
#include "tests/fixtures/med2_title.h"
#include "tests/fixtures/oald8_title.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/roboword_fixture.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/edic2_test_support.h"
#include "tests/support/hostile_markup.h"

namespace hostile {

// A dictionary holding the markups, and the entry that shows each.
struct Written {
  std::unique_ptr<CVRDictionary> dic;
  std::vector<uint32_t> entryKeys;  // one per markup, in order
  std::shared_ptr<void> files;      // what the dictionary reads, for as long as it lives
};

struct ReaderPath {
  std::string name;  // the reader and the place of the markup
  // True when the markup makes the entry's title: the page's <title> and
  // the tab caption when the entry is shown first.
  bool title = false;
  // True when the entry's own HTML shows it (false for a title of its own).
  bool shown = true;
  // False for a format that cannot hold the piece (a zero byte in a text
  // that ends at one).
  std::function<bool(const Piece&)> carries;
  // The most bytes of markup the place holds (0: no bound).
  size_t most = 0;
  // True when a dictionary has one such place (its name, say): one markup
  // a dictionary.
  bool single = false;
  // A dictionary of id `id` holding each markup in an entry of its own (a
  // single place: the one markup).
  std::function<Written(const std::vector<std::string>& markups, uint32_t id)> write;
};

// The 32 hexadecimal digits of a dictionary's code, made of its id.
inline std::string CodeOf(uint32_t id) {
  char code[40];
  std::snprintf(code, sizeof code, "%024X%08X", 0xC0DEu, id);
  return code;
}

namespace detail {

// A folder of its own for each dictionary written.
inline std::shared_ptr<fixtures::ScopedTempDir> Folder() { return std::make_shared<fixtures::ScopedTempDir>("hostile"); }

// Keys 0 to n - 1.
inline std::vector<uint32_t> Numbers(size_t n) {
  std::vector<uint32_t> keys(n);
  for (size_t i = 0; i < n; ++i) keys[i] = static_cast<uint32_t>(i);
  return keys;
}

// A text or binary user dictionary through the factory, as the viewer
// opens it: the markup in its title (the dictionary list's name, which the
// scan took from the file), or an item a markup with it as its headword or
// its body.
enum class UserDicPlace { kTitle, kHeadword, kBody };
inline Written UserDic(bool binary, UserDicPlace place, const std::vector<std::string>& markups, uint32_t id) {
  auto folder = Folder();
  const std::string title = place == UserDicPlace::kTitle ? markups.at(0) : "User dictionary";
  std::vector<VRTextItem> items;
  for (size_t i = 0; i < (place == UserDicPlace::kTitle ? 1 : markups.size()); ++i) {
    VRTextItem& item = items.emplace_back(VRTextItem{{"word"}, {}, "word", "<p>body</p>"});
    if (place == UserDicPlace::kHeadword) item.headword = markups[i];
    if (place == UserDicPlace::kBody) item.body = markups[i];
  }
  std::string source;
  if (binary) {
    std::filesystem::create_directories(folder->Path("bin"));
    fixtures::WriteBinaryDicFiles(folder->Path("bin"), fixtures::BinaryDicFiles(title.substr(0, 255), items));
    source = folder->Path("bin/data.vrb");
  } else {
    source = folder->Write("user.html", fixtures::TextDicFileBytes(title, "00112233445566778899AABBCCDDEEFF", items));
  }
  std::filesystem::create_directories(folder->Path("work"));
  return {CreateDictionary(title, binary ? "VRBinary" : "VRText", source, folder->Path("work"), CodeOf(id), id),
          Numbers(items.size()), folder};
}

// An E-DIC 2 data set: the markup as the table's name in config.ini (which
// a quote or "/>" ends: the name holds none), or an item a markup with it
// as its title element, its headline, its body or the text of a link in
// its body.
enum class Edic2Place { kTitle, kHeadline, kBody, kLinkText, kTableName };
inline Written Edic2(Edic2Place place, const std::vector<std::string>& markups, uint32_t id) {
  using fixtures::Edic2Record;
  std::string tableName = "英和";
  if (place == Edic2Place::kTableName) {
    tableName = markups.at(0);
    for (char& c : tableName) {
      if (c == '"') c = '\'';
    }
    for (size_t at = tableName.find("/>"); at != std::string::npos; at = tableName.find("/>", at)) tableName.erase(at, 1);
  }
  fixtures::Edic2Table table{.folder = "U_015", .containerName = "t"};
  for (size_t i = 0; i < (place == Edic2Place::kTableName ? 1 : markups.size()); ++i) {
    std::vector<Edic2Record> records = {{.kind = 2, .text = "head"}, {.kind = 3, .text = "body"}};
    const std::string& markup = markups[i];
    switch (place) {
      case Edic2Place::kTitle: records.push_back({.kind = 4, .text = markup}); break;
      case Edic2Place::kHeadline: records[0].text = markup; break;
      case Edic2Place::kBody: records[1].text = markup; break;
      case Edic2Place::kLinkText: records[1].text = fixtures::Edic2LinkConstruct(markup, "TARGET00001"); break;
      case Edic2Place::kTableName: break;
    }
    std::string key = std::to_string(i);
    key.insert(0, 8 - std::min<size_t>(8, key.size()), '0');
    table.items.push_back({.key = "KEY" + key, .code = "000", .records = records});
  }
  auto set = std::make_shared<edic2_test::DataSet>(
      fixtures::Edic2DataSet{.config = fixtures::Edic2ConfigEntry("U_015", tableName), .tables = {table}});
  set->WriteDivMap();
  return {std::make_unique<CVREDIC2>("E-DIC 2", set->dicts(), CodeOf(id), id, set->workFolder()),
          Numbers(table.items.size()), set};
}

// An IDM title installed by its generator, a record a markup.
template <class Title>
Written Idm(uint32_t type, const std::function<void(const std::string& root)>& install, size_t records, uint32_t id) {
  auto folder = Folder();
  install(folder->Path("install"));
  std::filesystem::create_directories(folder->Path("work"));
  const std::string source = fixtures::IdmTitleTreeOf(folder->Path("install"), type).source;
  return {std::make_unique<Title>(type, "IDM", source, CodeOf(id), id, folder->Path("work")), Numbers(records),
          folder};
}
// The records of the markups, each made by `record`.
template <class Record>
std::vector<Record> EachOf(const std::vector<std::string>& markups, const std::function<Record(const std::string&)>& record) {
  std::vector<Record> out;
  for (const std::string& m : markups) out.push_back(record(m));
  return out;
}

// A headword as the title's data holds it: its text escaped, as the title
// decodes it.
inline std::string XmlText(const std::string& markup) { return fixtures::wiki::XmlEscape(markup); }

// Roboword: the synthetic substitution stays while any of its
// dictionaries lives.
struct RobowordFiles {
  std::shared_ptr<fixtures::ScopedTempDir> folder;
  std::shared_ptr<void> substitution;
};
inline std::shared_ptr<void> SyntheticSubstitution() {
  static std::weak_ptr<void> shared;
  std::shared_ptr<void> held = shared.lock();
  if (!held) {
    g_roboword_substitution = fixtures::roboword::SyntheticSubstitution;
    held = std::shared_ptr<void>(nullptr, [](void*) { g_roboword_substitution = nullptr; });
    shared = held;
  }
  return held;
}
// An entry a markup, as its display heading or its body, in one index.
inline Written Roboword(bool heading, const std::vector<std::string>& markups, uint32_t id) {
  namespace rw = fixtures::roboword;
  auto files = std::make_shared<RobowordFiles>(RobowordFiles{Folder(), SyntheticSubstitution()});
  rw::Dictionary d;
  d.robowordId = 0x1097;
  d.indexes = {{0x100, 1, {}, true}};
  for (size_t i = 0; i < markups.size(); ++i) {
    const std::string word = "word" + std::to_string(i);
    d.entries.push_back({word, heading ? markups[i] : word, "", heading ? "body" : markups[i], 0});
    d.indexes[0].entries.push_back(static_cast<uint32_t>(i));
  }
  const rw::Installation inst = rw::WriteInstallation(files->folder->Path("rw"), d, {}, {});
  std::filesystem::create_directories(files->folder->Path("work"));
  return {std::make_unique<CRoboword>("Roboword", inst.dictionaryPath, CodeOf(id), id, files->folder->Path("work")),
          inst.built.entryPositions, files};
}

// A dump of a page a markup, as its text, and its page map as the index
// run leaves it.
inline Written Wikipedia(const std::vector<std::string>& markups, uint32_t id) {
  auto folder = Folder();
  std::vector<fixtures::wiki::Page> pages;
  for (size_t i = 0; i < markups.size(); ++i) {
    pages.push_back({.title = "Page " + std::to_string(i), .ns = 0, .text = markups[i], .redirect = ""});
  }
  std::vector<uint64_t> offsets;
  const std::string dump = fixtures::wiki::BuildDump(pages, &offsets);
  const std::string path = folder->Write("jawiki-pages-articles.xml", dump);
  std::string map;
  for (uint64_t offset : offsets) {
    const size_t end = dump.find("</page>", offset) + 7;
    map += fixtures::wiki::PageMapRecord(offset, static_cast<uint32_t>(end - offset));
  }
  folder->Write("work/divmap.dat", map);
  return {std::make_unique<CVRWikipediaDump>("Wikipedia", path, CodeOf(id), id, folder->Path("work")),
          Numbers(markups.size()), folder};
}

// An HDH book (a sinidx database and the product's files) whose title is
// the markup, or whose items are the markups as their text.
inline Written Hdh(bool title, const std::vector<std::string>& markups, uint32_t id) {
  auto folder = Folder();
  hdh_fixture::Book fixture = hdh_fixture::SampleBook();
  if (!title) fixture.items = markups;
  std::filesystem::create_directories(folder->Path("book"));
  const std::string path = hdh_fixture::WriteBook(folder->Path("book"), fixture);
  std::filesystem::create_directories(folder->Path("work"));
  auto book = std::make_unique<CHDH>(title ? markups.at(0) : "HDH", CodeOf(id), id, folder->Path("work"));
  CHDH::SetUpFiles(*book, path, fixture.kind);
  // The items are the block ids from 0x80000000 on.
  std::vector<uint32_t> keys = Numbers(title ? 1 : markups.size());
  for (uint32_t& key : keys) key += 0x80000000u;
  return {std::move(book), keys, folder};
}

// A Petit Royal database whose items (ids from 1 on) have the markups as
// their heading or their body.
inline Written PetitRoyal(bool heading, const std::vector<std::string>& markups, uint32_t id) {
  auto folder = Folder();
  fixtures::petitroyal::Database db;
  for (size_t i = 0; i < markups.size(); ++i) {
    db.items.push_back({std::to_string(i + 1), heading ? markups[i] : "heading", heading ? "body" : markups[i]});
  }
  fixtures::petitroyal::WriteInstallation(folder->Path("install"), db);
  std::filesystem::create_directories(folder->Path("work"));
  std::vector<uint32_t> keys = Numbers(markups.size());
  for (uint32_t& key : keys) ++key;
  return {std::make_unique<CVRPetitRoyal>("Petit Royal", folder->Path("install"), CodeOf(id), id, folder->Path("work")),
          keys, folder};
}

// A Royal French-Japanese installation whose item pages (A-00001 on,
// items from 0) have the markups as their bodies.
inline Written RoyalFJ(const std::vector<std::string>& markups, uint32_t id) {
  namespace fj = fixtures::royalfj;
  auto folder = Folder();
  fj::Installation installation;
  std::string divmap;
  for (size_t i = 0; i < markups.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "A-%05zu", i + 1);
    installation.items.push_back({name, fj::BodyPage(markups[i]), ""});
    divmap += fj::DivMapRecord(static_cast<uint32_t>(i), name);
  }
  const std::string contents = fj::WriteInstallation(folder->Path("install"), installation);
  folder->Write("work/divmap.dat", divmap);
  return {std::make_unique<CVRRoyalFJ>("Royal", contents, CodeOf(id), id, folder->Path("work")),
          Numbers(markups.size()), folder};
}

// An encyclopedia set whose one generated article is the markup.
inline Written Britannica(const std::vector<std::string>& markups, uint32_t id) {
  auto folder = Folder();
  const logovista_fixture::SampleSet set = logovista_fixture::MakeSampleSet(1, markups.at(0));
  const std::string bri = logovista_fixture::WriteSampleSet(folder->Path("set"), set);
  std::filesystem::create_directories(folder->Path("work"));
  return {OpenLogoVistaBook("Britannica", bri, folder->Path("work"), CodeOf(id), id), {set.entryPositions.back()},
          folder};
}

}  // namespace detail

// The roads, each of one place of one reader's data.
inline std::vector<ReaderPath> ReaderPaths() {
  using detail::EachOf;
  using detail::Edic2Place;
  using detail::UserDicPlace;
  using detail::XmlText;
  using Markups = std::vector<std::string>;
  std::vector<ReaderPath> paths;
  for (bool binary : {false, true}) {
    const std::string kind = binary ? "binary dictionary: " : "text dictionary: ";
    for (auto [place, name] : {std::pair{UserDicPlace::kTitle, "title"}, std::pair{UserDicPlace::kHeadword, "headword"},
                               std::pair{UserDicPlace::kBody, "body"}}) {
      // A title, a headword and a text file end at a zero byte.
      paths.push_back({kind + name, place == UserDicPlace::kHeadword, true,
                       [binary, place = place](const Piece& p) { return WithoutNul(p) || (binary && place == UserDicPlace::kBody); },
                       0, place == UserDicPlace::kTitle,
                       [binary, place = place](const Markups& m, uint32_t id) { return detail::UserDic(binary, place, m, id); }});
    }
  }
  // An element's text ends at a zero byte, and so does a value of an IDM
  // title.
  for (auto [place, name] : {std::pair{Edic2Place::kTitle, "title element"}, std::pair{Edic2Place::kHeadline, "headline"},
                             std::pair{Edic2Place::kBody, "body"}, std::pair{Edic2Place::kLinkText, "link text"},
                             std::pair{Edic2Place::kTableName, "table name"}}) {
    paths.push_back({std::string("E-DIC 2: ") + name, place == Edic2Place::kTitle || place == Edic2Place::kHeadline,
                     place != Edic2Place::kTitle, WithoutNul, 0, place == Edic2Place::kTableName,
                     [place = place](const Markups& m, uint32_t id) { return detail::Edic2(place, m, id); }});
  }
  using fixtures::Cald3Record;
  using fixtures::Ldoce5Record;
  using fixtures::Oald8Record;
  paths.push_back({"LDOCE5: headword", true, false, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_LDOCE5>(4, [&](const std::string& root) {
                       fixtures::WriteLdoce5Title(root, {.records = EachOf<Ldoce5Record>(m, [](const std::string& x) {
                                                           return Ldoce5Record{"<hwd>x</hwd>", XmlText(x), "<Entry><Head>x</Head></Entry>"};
                                                         })});
                     }, m.size(), id);
                   }});
  paths.push_back({"LDOCE5: inflection", false, true, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_LDOCE5>(4, [&](const std::string& root) {
                       fixtures::WriteLdoce5Title(root, {.records = EachOf<Ldoce5Record>(m, [](const std::string& x) {
                                                           return Ldoce5Record{"<hwd>x</hwd>", "x",
                                                                               "<Entry><Head><PLURALFORM>" + x + "</PLURALFORM></Head></Entry>"};
                                                         })});
                     }, m.size(), id);
                   }});
  paths.push_back({"MED2: headword", true, true, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_MED2>(8, [&](const std::string& root) {
                       fixtures::WriteMed2Title(root, EachOf<std::string>(m, [](const std::string& x) {
                                                  return "<ENTRY><MAINENTRY>" + XmlText(x) + "</MAINENTRY></ENTRY>";
                                                }));
                     }, m.size(), id);
                   }});
  paths.push_back({"MED2: table cell", false, true, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_MED2>(8, [&](const std::string& root) {
                       fixtures::WriteMed2Title(root, EachOf<std::string>(m, [](const std::string& x) {
                                                  return "<ENTRY><table><tr><td>" + x + "</td></tr></table></ENTRY>";
                                                }));
                     }, m.size(), id);
                   }});
  paths.push_back({"OALD8: headword", true, false, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_OALD8>(10, [&](const std::string& root) {
                       fixtures::WriteOald8Title(root, EachOf<Oald8Record>(m, [](const std::string& x) {
                                                   return Oald8Record{"x", XmlText(x), "<entry>x</entry>"};
                                                 }));
                     }, m.size(), id);
                   }});
  paths.push_back({"OALD8: table cell", false, true, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_OALD8>(10, [&](const std::string& root) {
                       fixtures::WriteOald8Title(root, EachOf<Oald8Record>(m, [](const std::string& x) {
                                                   return Oald8Record{"x", "x", "<entry><table><tr><td>" + x + "</td></tr></table></entry>"};
                                                 }));
                     }, m.size(), id);
                   }});
  paths.push_back({"CALD3: headword", true, false, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_CALD3>(7, [&](const std::string& root) {
                       fixtures::WriteCald3Title(root, {.records = EachOf<Cald3Record>(m, [](const std::string& x) {
                                                          return Cald3Record{XmlText(x), "x"};
                                                        })});
                     }, m.size(), id);
                   }});
  paths.push_back({"CALD3: entry", false, true, WithoutNul, 0, false, [](const Markups& m, uint32_t id) {
                     return detail::Idm<CVRIDM_CALD3>(7, [&](const std::string& root) {
                       fixtures::WriteCald3Title(root, {.records = EachOf<Cald3Record>(m, [](const std::string& x) {
                                                          return Cald3Record{"x", x};
                                                        })});
                     }, m.size(), id);
                   }});
  // A heading and a body end at a zero byte; a heading is stored in at most
  // 255 bytes.
  paths.push_back({"Roboword: display heading", true, false, WithoutNul, 200, false,
                   [](const Markups& m, uint32_t id) { return detail::Roboword(true, m, id); }});
  paths.push_back({"Roboword: body", false, true, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::Roboword(false, m, id); }});
  // A dump is XML and a book's text is full-width text: no zero byte. (A
  // page's title never holds markup: a wiki refuses "<" and ">" in titles.)
  paths.push_back({"Wikipedia: text", false, true, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::Wikipedia(m, id); }});
  // A database's text ends at a zero byte.
  paths.push_back({"Petit Royal: heading", true, false, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::PetitRoyal(true, m, id); }});
  paths.push_back({"Petit Royal: body", false, true, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::PetitRoyal(false, m, id); }});
  // An item page is a file of text.
  paths.push_back({"Royal FJ: item page", false, true, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::RoyalFJ(m, id); }});
  // A book's title and items are text without a zero byte.
  paths.push_back({"HDH: title", false, true, WithoutNul, 0, true,
                   [](const Markups& m, uint32_t id) { return detail::Hdh(true, m, id); }});
  paths.push_back({"HDH: item", false, true, WithoutNul, 0, false,
                   [](const Markups& m, uint32_t id) { return detail::Hdh(false, m, id); }});
  paths.push_back({"Britannica: article", false, true, WithoutNul, 0, true,
                   [](const Markups& m, uint32_t id) { return detail::Britannica(m, id); }});
  return paths;
}

}  // namespace hostile
