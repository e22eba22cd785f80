// One installation of every format the folder scan finds, each in a folder
// of its own, and what the scan must find there: the trees of the scan's
// tests and of the registration test.
#pragma once

#include <string>
#include <vector>

#include "common/encoding.h"
#include "readers/discovery.h"
#include "tests/fixtures/probe_trees.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace discovery_test {

using fixtures::CatalogBook;
using fixtures::NameCase;
using fixtures::ProbeTree;

// What a hit says, with paths relative to the tree.
struct Found {
  std::string format, title, source, fingerprint;
  auto operator<=>(const Found&) const = default;
};

inline std::string Relative(const ProbeTree& t, const std::string& path) {
  const std::string prefix = t.root() + "/";
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

inline std::vector<Found> Discover(const ProbeTree& t, bool allDepths) {
  std::vector<Found> found;
  DiscoveryCallbacks callbacks;
  callbacks.hit = [&](const DiscoveryHit& h) {
    found.push_back({h.formatName, WideToUtf8(h.title), Relative(t, h.sourcePath),
                     Relative(t, h.fingerprintFile)});
  };
  DiscoverDictionaries(t.root(), allDepths, callbacks);
  return found;
}

inline std::string C(const std::string& name, NameCase c) { return fixtures::ApplyNameCase(name, c); }

// One installation of every format, each in its own folder, names in `c`.
// Returns what the scan must find, in its order (folders by name).
inline std::vector<Found> MakeEveryFormat(ProbeTree& t, NameCase c) {
  std::vector<Found> expected;
  // EPWING: two sub-books, one with its own body file name.
  fixtures::MakeEpwingTree(t, "a_epwing", c,
                           {CatalogBook{"\x3c\x2d\x3d\x71", "JISHO", ""},
                            CatalogBook{"\x31\x51\x4f\x42", "EIWA", "HONMON2"}});
  const std::string jisho = "a_epwing/JISHO/" + C("DATA/HONMON", c);
  const std::string eiwa = "a_epwing/EIWA/" + C("DATA/HONMON2", c);
  t.WriteFile(jisho, "epwing body 1");
  t.WriteFile(eiwa, "epwing body 2");
  expected.push_back({"EPWING", "辞書", jisho, jisho});
  expected.push_back({"EPWING", "英和", eiwa, eiwa});
  // EBXA: a JIS title and a single-byte one of odd length.
  fixtures::MakeEbxaTree(t, "b_ebxa", c,
                         {CatalogBook{"\x39\x71\x38\x6c", "KOKUGO", ""}, CatalogBook{"Abc", "ABC", ""}});
  t.WriteFile("b_ebxa/KOKUGO/" + C("START", c), "ebxa 1");
  expected.push_back({"EBXA", "国語", "b_ebxa/KOKUGO/" + C("START", c), "b_ebxa/KOKUGO/" + C("START", c)});
  expected.push_back({"EBXA", "Abc", "b_ebxa/ABC/" + C("START", c), "b_ebxa/ABC/" + C("START", c)});
  // SRD.
  fixtures::MakeSrdTree(t, "c_srd", c);
  t.WriteFile("c_srd/" + C("main.txt", c), "srd main");
  expected.push_back({"SRD", "ランダムハウス英語辞典", "c_srd", "c_srd/" + C("main.txt", c)});
  // LogoVista: the encyclopedia index is refused, the book's index is taken.
  t.WriteFile("d_logovista/" + C("BRI2008.IDX", c), fixtures::LogoVistaIndexBytes("BRI"));
  t.WriteFile("d_logovista/" + C("WORDS.IDX", c), fixtures::LogoVistaIndexBytes("\x8e\xab\x8f\x91"));
  expected.push_back({"LogoVista", "辞書", "d_logovista/" + C("WORDS.IDX", c),
                      "d_logovista/" + C("WORDS.IDX", c)});
  t.WriteFile("e_bri/" + C("SET.BRI", c), fixtures::LogoVistaIndexBytes("Set"));
  expected.push_back({"LogoVista", "Set", "e_bri/" + C("SET.BRI", c), "e_bri/" + C("SET.BRI", c)});
  // IDM: the folder's own name decides; names below it in any case.
  const std::string idm = fixtures::MakeIdmTree(t, "f_idm/OALD7", "/data", "/entry/files.skn", c);
  expected.push_back({"idm", "Oxford ADVANCED LEARNER'S Dictionary 7th edition", "f_idm/OALD7",
                      Relative(t, "f_idm/OALD7/data/entry/files.skn/CONTENT.tda")});
  (void)idm;
  // COBUILD: two volumes and a file that is none.
  t.WriteFile("g_cobuild/" + C("en-cc3.trd", c), "cobuild 1");
  t.WriteFile("g_cobuild/" + C("en-cth.trd", c), "cobuild 2");
  t.WriteFile("g_cobuild/" + C("other.trd", c), "not a volume");
  for (const char* volume : {"en-cc3.trd", "en-cth.trd"}) {
    const std::string p = "g_cobuild/" + C(volume, c);
    expected.push_back({"COBUILD",
                        std::string(volume) == "en-cc3.trd" ? "COBUILD English Dictionary" : "COBUILD Thesaurus",
                        p, p});
  }
  // CCJAD: the folder is named so.
  fixtures::MakeCcjadTree(t, "h_ccjad/CCJAD", c);
  t.WriteFile("h_ccjad/CCJAD/" + C("xmls/a.xml", c), "ccjad a");
  expected.push_back({"CCJAD", "Collins COBUILD Advanced Dictionary of American English, English/Japanese",
                      "h_ccjad/CCJAD", "h_ccjad/CCJAD/" + C("xmls/a.xml", c)});
  // E-DIC.
  fixtures::MakeEDicTree(t, "i_edic", c);
  expected.push_back({"E-DIC", "E-DIC", "i_edic", "i_edic/" + C("LST/ALL1.LST", c)});
  // Binary user dictionary.
  const fixtures::BinaryDicBytes vrb =
      fixtures::BinaryDicFiles("自作辞書", fixtures::SyntheticTextItems(3, 1));
  t.WriteFile("j_vrb/" + C("data.vrb", c), vrb.data);
  t.WriteFile("j_vrb/" + C("entry.dat", c), vrb.entries);
  expected.push_back({"VRBinary", "自作辞書", "j_vrb/" + C("data.vrb", c), "j_vrb/" + C("data.vrb", c)});
  // Roboword: the title table does not hold id 0x7777: "RW".
  t.WriteFile("k_roboword/" + C("one.dic", c), fixtures::RobowordBytes(0x7777));
  expected.push_back({"Roboword", "RW", "k_roboword/" + C("one.dic", c), "k_roboword/" + C("one.dic", c)});
  // E-DIC 2, Royal, Petit Royal.
  const std::string inx = fixtures::MakeEdic2Tree(t, "l_edic2/dicts", c);
  expected.push_back({"E-DIC2", "E-DIC 第2版", "l_edic2/dicts", Relative(t, inx)});
  fixtures::MakeRoyalFJTree(t, "m_royal/Royal/Contents/fr", c);
  expected.push_back({"RoyalFJ", "ロワイヤル仏和中辞典 第2版", "m_royal/Royal/Contents/fr",
                      "m_royal/Royal/Contents/fr/itemPages/A/A-00001.htm"});
  fixtures::MakePetitRoyalTree(t, "n_petit", c);
  expected.push_back({"PetitRoyal", "プチ・ロワイヤル仏和辞典 第4版", "n_petit", "n_petit/DB/petit_royal.sqlite"});
  // Wikipedia: the name's case is the product's own.
  t.WriteFile("o_wiki/jawiki-pages-articles.xml", fixtures::WikiDumpBytes());
  expected.push_back({"WikiDump", "Wikipedia", "o_wiki/jawiki-pages-articles.xml",
                      "o_wiki/jawiki-pages-articles.xml"});
  // The independent tests, three in one folder.
  const std::string qmx = "p_more/" + C("data.qmx", c);
  t.WriteFile(qmx, fixtures::Curalex3Bytes(std::string("qmx\0", 4), 1, "\x8e\xab\x8f\x91"));
  expected.push_back({"qmx", "辞書", qmx, qmx});
  fixtures::MakePromedica3Tree(t, "p_more", c);
  expected.push_back({"Promedica3", "プロメディカ ver.3", "p_more", "p_more/DATA/PMHON/ZEN001.IDX"});
  fixtures::MakeSinidxTree(t, "p_more", "sinidx.db", 0, c);
  t.WriteFile("p_more/" + C("Item.dat", c), "hdh items");
  // NEC HDH in a folder of its own: a folder registered twice would be one
  // source path, and the second registration replaces the first.
  fixtures::MakeNecHdhTree(t, "q_nechdh", c);
  return expected;
}

}  // namespace discovery_test
