// The temp media table through the base operation for the readers without
// media of their own: whatever name they are asked for, no file is made.
// (The readers with media run the same table in their own tests.)
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "common/preferences.h"
#include "readers/formats/edic/edic_reader.h"
#include "readers/formats/promedica/promedica_reader.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "tests/fixtures/edic_fixture.h"
#include "tests/fixtures/promedica_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/linked_file_table.h"
#include "tests/support/settings_sandbox.h"
#include "userdic/binary_dic.h"
#include "userdic/text_dic.h"

namespace {

constexpr char kCode[] = "0123456789ABCDEF0123456789ABCDEF";

TEST(LinkedFileTable, ReadersWithoutMediaMakeNothing) {
  // Declared first and so destroyed last, after the readers whose files lie in its folder.
  test_support::SettingsSandbox sandbox;
  // The temp folder has to exist: without it a file could fail to appear merely for want of a
  // folder, and the test would prove nothing.
  std::filesystem::create_directories(GetPreferencePathUtf8(kPrefTemp));
  // A second existing folder apart from temp, so that a file wrongly made there would have a place
  // to appear.
  const std::string elsewhere = sandbox.Path("elsewhere");
  std::filesystem::create_directories(elsewhere);
  const fixtures::ScopedTempDir& dir = sandbox.dir();
  fixtures::WriteEdicInstallation(dir.Path("edic"), fixtures::SampleEdicInstallation());
  fixtures::WritePromedicaInstallation(dir.Path("pm3"), fixtures::SamplePromedicaInstallation());
  const std::string dump = dir.Write("wiki/jawiki-pages-articles.xml", fixtures::wiki::BuildDump(fixtures::wiki::SamplePages()));
  // The same items go into the binary and the text dictionary, so both user dictionary readers are
  // tried over the same entries.
  const std::vector<VRTextItem> items = fixtures::SyntheticTextItems(3, 1);
  const fixtures::BinaryDicBytes binary = fixtures::BinaryDicFiles("bin", items);
  // The reader is given only the path of data.vrb, and entry.dat lies beside it in the same
  // folder.
  dir.Write("vrb/entry.dat", binary.entries);
  const std::string vrb = dir.Write("vrb/data.vrb", binary.data);
  const std::string text = dir.Write("text/user.html", fixtures::TextDicFileBytes("t", kCode, items));

  std::vector<std::unique_ptr<CVRDictionary>> readers;
  readers.push_back(std::make_unique<CE_DIC>("E-DIC", dir.Path("edic"), kCode, 1, dir.Path("work")));
  readers.push_back(std::make_unique<CPromedica3>("Promedica", dir.Path("pm3"), kCode, 2, dir.Path("work")));
  readers.push_back(std::make_unique<CVRWikipediaDump>("Wikipedia", dump, kCode, 3, dir.Path("work")));
  readers.push_back(std::make_unique<CVRBinaryDic>("Binary", vrb, kCode, 4, dir.Path("work")));
  readers.push_back(std::make_unique<CVRTextDic>("Text", text, kCode, 5, dir.Path("work")));
  for (const auto& reader : readers) {
    // The check runs inside a shared helper, so a failure would not show by its place which of the
    // five readers it belongs to.
    SCOPED_TRACE(reader->displayName);
    test_support::ExpectLinkedFileTable(*reader, "", elsewhere);
  }
}

}  // namespace
