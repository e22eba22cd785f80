/*
 * Checks how the sound and picture files of a dictionary are found and how a text is cut into
 * lines. A table of cases fills a fresh temporary folder, runs the lookup with one fixed id and
 * compares whole paths. Two smaller tests cover line ends and a dictionary name too short to cut.
 */
#include "readers/formats/roboword/roboword_support_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/roboword_fixture.h"
#include "tests/fixtures/temp_dir.h"

namespace {

using fixtures::roboword::IniSection;

// Printed with %08X this is 0001A2B3, so both the zero padding and the letter case of the digits
// matter to the match.
constexpr uint32_t kId = 0x1A2B3;

struct IniCase {
  const char* what;
  std::string ini;                  // written as "rwv5inf.ini" unless empty
  std::vector<std::string> files;   // other files of the folder
  std::string picture, sound;       // expected, relative to the folder ("" none, "." the folder)
  // The fallback drops the last four characters of this name: dict.data leaves "dict." and so
  // looks for dict..img.
  std::string dictionary = "dict.dic";
  const char* iniName = "rwv5inf.ini";
};

TEST(RobowordDataFilesTest, InstallationInformationAndFallbacks) {
  // Begins like a section end too, but the search moves on to the next line once it has opened the
  // section, so this line does not close it.
  const std::string own = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RW\\0001A2B3]";
  const std::string other = IniSection(kId + 1, "PhoneDataFile=\"other.vic\"\r\nImageDataFile=other.img\r\n");
  const std::string next = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\RW\\00000001]\r\nImageDataFile=late.img\r\n";
  const IniCase cases[] = {
      {"no information file: the names beside the dictionary", "", {"dict.img", "dict.vic"}, "dict.img", "dict.vic"},
      {"no file at all", "", {}, "", ""},
      {"fallbacks in any letter case", "", {"DICT.IMG"}, "DICT.IMG", ""},
      {"only the own section applies, quoted or not", other + own + "\r\nPhoneDataFile=\"snd.vic\"\r\nImageDataFile=pic.img\r\n", {}, "pic.img", "snd.vic"},
      {"stored paths take \"/\"", own + "\r\nPhoneDataFile=\"SND\\\\sub\\dict.vic\"\r\n", {}, "", "SND//sub/dict.vic"},
      {"only an opening quote is dropped", own + "\nPhoneDataFile=dict.vic\"\nImageDataFile=\"\"\n", {}, ".", "dict.vic"},
      {"an empty value names the folder", own + "\nPhoneDataFile=\n", {"dict.vic"}, "", "."},
      {"a later line wins", own + "\nPhoneDataFile=a.vic\nPhoneDataFile=b.vic", {}, "", "b.vic"},
      {"the next key line ends the section, the fallback still applies", own + "\r\nPhoneDataFile=a.vic\r\n" + next, {"dict.img"}, "dict.img", "a.vic"},
      {"CR, LF and CR LF, last line without an end", "x\r" + own + "\rPhoneDataFile=a.vic\r\nImageDataFile=b.img", {}, "b.img", "a.vic"},
      {"lower-case digits do not match", "[X\\0001a2b3]\nPhoneDataFile=a.vic\n", {"dict.vic"}, "", "dict.vic"},
      {"a blank after the bracket does not match", own + " \nPhoneDataFile=a.vic\n", {}, "", ""},
      {"entries before the section do not count", "PhoneDataFile=a.vic\n" + own + "\n", {}, "", ""},
      {"blanks around the name make no entry", own + "\n PhoneDataFile=a.vic\nImageDataFile = b.img\n", {}, "", ""},
      {"any line ending in the tag opens the section", "comment 0001A2B3]\nImageDataFile=x.img\n", {}, "x.img", ""},
      {"the information file in another letter case", own + "\nPhoneDataFile=a.vic\n", {}, "", "a.vic", "dict.dic", "RWV5INF.INI"},
      {"a five-letter extension loses four characters", "", {"dict..img"}, "dict..img", "", "dict.data"},
  };
  for (const IniCase& c : cases) {
    fixtures::ScopedTempDir dir("rw_ini");
    if (!c.ini.empty()) dir.Write(c.iniName, c.ini);
    // Only existence counts, and only for fallback names: a path from the information file is
    // returned without a look at the disk.
    for (const std::string& f : c.files) dir.Write(f, "data");
    const RobowordDataFiles files = FindRobowordDataFiles(dir.Path(c.dictionary), kId);
    // An empty stored value gives the folder with its slash. That is not an empty string, so it
    // also keeps the fallback from applying.
    auto expected = [&](const std::string& rel) {
      return rel.empty() ? "" : rel == "." ? dir.path() + "/" : dir.Path(rel);
    };
    EXPECT_EQ(files.picture, expected(c.picture)) << c.what;
    EXPECT_EQ(files.sound, expected(c.sound)) << c.what;
  }
}

// CR LF is one end but LF LF is two, hence the empty line before "d".
TEST(RobowordDataFilesTest, LinesEndAtCrLfOrBoth) {
  std::string_view rest = "a\r\nb\rc\n\nd";
  std::string line;
  std::vector<std::string> lines;
  while (ReadStreamLine(rest, line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_TRUE(line.empty());
}

// Cutting four characters from a path ending in "/abc" would take the slash as well, so Fallback
// gives up before it looks.
TEST(RobowordDataFilesTest, AFileNameShorterThanFourCharactersHasNoFallback) {
  fixtures::ScopedTempDir dir("rw_ini");
  dir.Write(".img", "x");
  const RobowordDataFiles files = FindRobowordDataFiles(dir.Path("abc"), kId);
  EXPECT_EQ(files.picture, "");
  EXPECT_EQ(files.sound, "");
}

}  // namespace
