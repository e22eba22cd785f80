#include "platform/path.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include "platform/file.h"
#include "tests/fixtures/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class TempDir : public fixtures::ScopedTempDir {
 public:
  TempDir() : ScopedTempDir("vr_path") {}
  std::string operator/(const std::string& rel) const { return Path(rel); }
};

void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

TEST(PathTest, SplitsAndJoins) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
  };
  const Case cases[] = {
      {"a/b/c.txt", "a/b", "c.txt", ".txt"},
      {"a\\b\\C.HTML", "a\\b", "C.HTML", ".HTML"},
      {"a/b\\c", "a/b", "c", ""},
      {"name", "", "name", ""},
      {"/top", "/", "top", ""},
      {"dir/", "dir", "", ""},
      {"x.y/z", "x.y", "z", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string folder, name;
    platform::SplitPath(c.path, folder, name);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(platform::FolderOf(c.path), c.folder);
    EXPECT_EQ(platform::FileNameOf(c.path), c.name);
    EXPECT_EQ(platform::ExtensionOf(c.path), c.ext);
  }

  EXPECT_EQ(platform::JoinPath("a", "b"), "a/b");
  EXPECT_EQ(platform::JoinPath("a/", "b"), "a/b");
  EXPECT_EQ(platform::JoinPath("a\\", "b"), "a\\b");
  EXPECT_EQ(platform::JoinPath("", "b"), "b");
  EXPECT_EQ(platform::JoinPath("a", ""), "a");
  EXPECT_EQ(platform::ToSlashes("a\\b\\c"), "a/b/c");
}

TEST(PathTest, ResolvesInstalledNamesCaseInsensitively) {
  TempDir dir;
  Touch(dir / "DATA/Honmon.Dat");
  Touch(dir / "gaiji/GAI16.ZEN;1");
  Touch(dir / "CATALOGS.;1");
  Touch(dir / "twin/a.txt");
  Touch(dir / "twin/A.TXT");
  Touch(dir / "日本/Index");

  struct Case {
    const char* asked;
    const char* found;  // nullptr: not found
  };
  const Case cases[] = {
      {"DATA/Honmon.Dat", "DATA/Honmon.Dat"},  // exact
      {"data/honmon.dat", "DATA/Honmon.Dat"},
      {"Data/HONMON.DAT;1", "DATA/Honmon.Dat"},  // version asked, none on disk
      {"GAIJI/gai16.zen", "gaiji/GAI16.ZEN;1"},
      {"catalogs", "CATALOGS.;1"},
      {"CATALOGS;1", "CATALOGS.;1"},
      {"data/../GAIJI/Gai16.Zen", "DATA/../gaiji/GAI16.ZEN;1"},
      {"data//honmon.dat", "DATA/Honmon.Dat"},
      {"DATA/HONMON.DAT", "DATA/Honmon.Dat"},  // only the last name differs
      {"DATA/./honmon.dat", "DATA/./Honmon.Dat"},
      {"twin/A.txt", "twin/A.TXT"},  // of two matches, the first in order
      {"日本/INDEX", "日本/Index"},
      {"data/missing", nullptr},
      {"nowhere/honmon.dat", nullptr},
      {"DATA/Honmon.Da", nullptr},
      {"DATA/Honmon.Dat/x", nullptr},  // a file is not a folder
      {"data/Honmon.Dat", "DATA/Honmon.Dat"},  // only a folder differs
      {"data/.", "DATA/."},
      {"DATA/Honmon.Dat/", "DATA/Honmon.Dat"},
      {"twin/a.txt/", "twin/a.txt"},  // the name as asked exists: kept, not matched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    std::optional<std::string> r = platform::ResolvePath(dir / c.asked);
    if (c.found) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, dir / c.found);
    } else {
      EXPECT_FALSE(r.has_value());
      EXPECT_EQ(platform::ResolvedOrSame(dir / c.asked), dir / c.asked);
    }
    // What an open that found the exact path missing asks: the same answer.
    if (!fs::exists(dir / c.asked)) {
      const std::optional<std::string> missing = platform::ResolveMissingPath(dir / c.asked);
      EXPECT_EQ(missing.has_value(), c.found != nullptr);
      if (c.found && missing) {
        EXPECT_EQ(*missing, dir / c.found);
      }
    }
  }

  EXPECT_TRUE(platform::FileExistsResolved(dir / "data/HONMON.dat"));
  EXPECT_TRUE(platform::FileExistsResolved(dir / "DATA/Honmon.Dat"));
  EXPECT_TRUE(platform::FileExistsResolved(dir / "data/Honmon.Dat"));
  EXPECT_FALSE(platform::FileExistsResolved(dir / "data"));
  EXPECT_FALSE(platform::FileExistsResolved(dir / "DATA"));
  EXPECT_FALSE(platform::FileExistsResolved(dir / "data/missing"));
  // A regular file's path as found, one stat when asked as it is.
  EXPECT_EQ(platform::ResolveRegularFile(dir / "DATA/Honmon.Dat"), dir / "DATA/Honmon.Dat");
  EXPECT_EQ(platform::ResolveRegularFile(dir / "data/HONMON.dat"), dir / "DATA/Honmon.Dat");
  EXPECT_EQ(platform::ResolveRegularFile(dir / "catalogs"), dir / "CATALOGS.;1");
  for (const char* notFile : {"data", "DATA", "DATA/.", "gaiji/", "data/missing"}) {
    EXPECT_FALSE(platform::ResolveRegularFile(dir / notFile).has_value()) << notFile;
  }
  EXPECT_TRUE(platform::DirectoryExistsResolved(dir / "data"));
  EXPECT_TRUE(platform::DirectoryExistsResolved(dir / "DATA/."));
  EXPECT_FALSE(platform::DirectoryExistsResolved(dir / "catalogs"));
  EXPECT_FALSE(platform::DirectoryExistsResolved(dir / "DATA/Honmon.Dat"));
  EXPECT_TRUE(platform::PathExistsResolved(dir / "Gaiji"));
  EXPECT_FALSE(platform::ResolvePath("").has_value());
}

TEST(PathTest, FolderEntriesResolveNamesAsTheWalkDoes) {
  TempDir dir;
  Touch(dir / "Pages/A/x.htm");
  Touch(dir / "Pages/b/x.htm");
  Touch(dir / "Pages/C;1/x.htm");
  Touch(dir / "Pages/d.;1/x.htm");
  Touch(dir / "Pages/e/x.htm");
  Touch(dir / "Pages/E/x.htm");
  Touch(dir / "Pages/f/x.htm");
  Touch(dir / "Pages/F;1/x.htm");

  struct Case {
    const char* folder;
    const char* name;
    const char* found;  // nullptr: not found
  };
  const Case cases[] = {
      {"Pages", "A", "Pages/A"},      // exact
      {"Pages", "a", "Pages/A"},
      {"Pages", "B", "Pages/b"},
      {"Pages", "C", "Pages/C;1"},
      {"Pages", "D;1", "Pages/d.;1"},
      {"Pages", "e", "Pages/e"},      // the exact one of two matches
      {"Pages", "f", "Pages/f"},      // exact before the one that sorts first
      {"Pages", "F", "Pages/F;1"},    // of two matches, the first in order
      {"pages", "b", "Pages/b"},      // the folder resolved too
      {"Pages", "G", nullptr},
      {"Pages", "", nullptr},
      {"Pages", "A/x.htm", nullptr},  // one component only
      {"Missing", "A", nullptr},
      {"Pages/A/x.htm", "A", nullptr},  // a file lists nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " " + c.name);
    const std::optional<std::string> r = platform::FolderEntries(dir / c.folder).Resolve(c.name);
    if (c.found) {
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(*r, dir / c.found);
    } else {
      EXPECT_FALSE(r.has_value());
    }
  }
}

// A folder whose listing takes several reads: every name is found in it,
// through the walk and through one listing.
TEST(PathTest, ResolvesNamesOfALargeFolder) {
  TempDir dir;
  auto name = [](int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Entry-%03d-with-a-name-long-enough-to-fill-pages.htm", n);
    return std::string(buffer);
  };
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  constexpr int kEntries = 600;  // about 45 KB of directory entries
  for (int n = 0; n < kEntries; ++n) Touch(dir / ("Big/" + name(n)));
  const platform::FolderEntries entries(dir / "Big");
  for (int n = 0; n < kEntries; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(entries.Resolve(upper(name(n))).value_or(""), dir / ("Big/" + name(n)));
    if (n % 40 == 0) {
      EXPECT_EQ(platform::ResolvePath(dir / ("BIG/" + upper(name(n)))).value_or(""), dir / ("Big/" + name(n)));
    }
  }
}

// A folder's listing serves later lookups only while the folder is
// unchanged: a name made or removed later is seen at once, whether the
// folder changed right after it was listed (within one tick of the clock
// that stamps its times) or long after.
TEST(PathTest, SeesNamesMadeOrRemovedAfterTheFolderWasListed) {
  TempDir dir;
  Touch(dir / "Set/OLD.TXT");
  for (int n = 0; n < 20; ++n) {
    SCOPED_TRACE(n);
    const std::string name = "new" + std::to_string(n) + ".txt";
    EXPECT_FALSE(platform::ResolvePath(dir / ("set/NEW" + std::to_string(n) + ".TXT")).has_value());
    Touch(dir / ("Set/" + name));
    EXPECT_EQ(platform::ResolvePath(dir / ("set/NEW" + std::to_string(n) + ".TXT")).value_or(""),
              dir / ("Set/" + name));
  }
  // The folder's times now lie well behind the clock: its next listing is
  // kept, and the names made and removed after it are still seen.
  ::usleep(50000);
  EXPECT_FALSE(platform::ResolvePath(dir / "set/LATER.TXT").has_value());
  EXPECT_EQ(platform::ResolvePath(dir / "set/old.txt").value_or(""), dir / "Set/OLD.TXT");
  Touch(dir / "Set/Later.txt");
  EXPECT_EQ(platform::ResolvePath(dir / "set/LATER.TXT").value_or(""), dir / "Set/Later.txt");
  ::usleep(50000);
  EXPECT_EQ(platform::ResolvePath(dir / "set/old.txt").value_or(""), dir / "Set/OLD.TXT");
  fs::remove(dir / "Set/OLD.TXT");
  EXPECT_FALSE(platform::ResolvePath(dir / "set/old.txt").has_value());
  EXPECT_FALSE(platform::FileExistsResolved(dir / "SET/OLD.TXT"));
}

// A file that an open found missing is answered from its folder's times
// at the next open, but only while they tell that nothing came: a file made
// in any letter case, a folder made on the way, a link's target made, all
// open at once, whether made within the tick of the clock that stamped the
// folder or long after.
TEST(PathTest, AFileFoundMissingOpensAsSoonAsItComes) {
  TempDir dir;
  fs::create_directories(dir / "Set");
  const std::string wanted = dir / "Set/DATA.BIN";
  for (int n = 0; n < 20; ++n) {  // made and removed at once
    SCOPED_TRACE(n);
    EXPECT_FALSE(platform::File(wanted).IsOpen());
    Touch(n % 2 ? wanted : dir / "Set/data.bin");
    EXPECT_TRUE(platform::File(wanted).IsOpen());
    fs::remove(n % 2 ? wanted : dir / "Set/data.bin");
  }
  ::usleep(50000);
  EXPECT_FALSE(platform::File(wanted).IsOpen());
  EXPECT_TRUE(platform::KnownMissing(wanted));  // the folder's times tell now
  EXPECT_FALSE(platform::File(wanted).IsOpen());
  Touch(dir / "Set/Data.bin");
  EXPECT_FALSE(platform::KnownMissing(wanted));
  EXPECT_TRUE(platform::File(wanted).IsOpen());

  // A folder on the way that is not there yet.
  const std::string deep = dir / "Set/SUB/X.BIN";
  ::usleep(50000);
  EXPECT_FALSE(platform::File(deep).IsOpen());
  EXPECT_TRUE(platform::KnownMissing(deep));
  Touch(dir / "Set/sub/x.bin");
  EXPECT_TRUE(platform::File(deep).IsOpen());

  // A link whose target is missing: the name is there, so nothing is
  // known of it, and it opens once its target comes.
  fs::create_directories(dir / "Other");
  fs::create_symlink(dir / "Other/target", dir / "Set/LINK.BIN");
  ::usleep(50000);
  EXPECT_FALSE(platform::File(dir / "Set/LINK.BIN").IsOpen());
  EXPECT_FALSE(platform::KnownMissing(dir / "Set/LINK.BIN"));
  Touch(dir / "Other/target");
  EXPECT_TRUE(platform::File(dir / "Set/LINK.BIN").IsOpen());
}

// Where a file system stamps folders coarsely (FAT: two seconds), a name
// made a moment after a listing leaves the folder's times as they were, so
// only a listing that was not kept sees it: both the lookup of the name
// and the open of a file found missing, name after name.
TEST(PathTest, SeesNamesMadeAfterAListingWhereFolderTimesAreCoarse) {
  struct CoarseStamps {
    CoarseStamps() { platform::g_folder_time_step_ns = 2000000000; }
    ~CoarseStamps() { platform::g_folder_time_step_ns = 0; }
  } coarse;
  TempDir dir;
  Touch(dir / "Set/OLD.TXT");
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const std::string number = std::to_string(n);
    EXPECT_FALSE(platform::ResolvePath(dir / ("set/LATER" + number + ".TXT")).has_value());
    Touch(dir / ("Set/Later" + number + ".txt"));
    EXPECT_EQ(platform::ResolvePath(dir / ("set/LATER" + number + ".TXT")).value_or(""),
              dir / ("Set/Later" + number + ".txt"));
    const std::string wanted = dir / ("Set/DATA" + number + ".BIN");
    EXPECT_FALSE(platform::File(wanted).IsOpen());
    Touch(dir / ("Set/data" + number + ".bin"));
    EXPECT_TRUE(platform::File(wanted).IsOpen());
  }
}

// A listing is kept only when a change after it would give the folder
// other times: they lie a step of the file system's stamps before the
// clock read as it began (the step as their nanoseconds allow).
TEST(PathTest, KeepsAListingOnlyWhenLaterChangesShowInTheFolderTimes) {
  constexpr int64_t s = 1000000000;
  struct Case {
    int64_t ctime, mtime, clock;
    bool kept;
  };
  const Case cases[] = {
      {10 * s + 123456789, 10 * s + 123456789, 10 * s + 123456789, false},  // the same tick
      {10 * s + 123456789, 10 * s + 123456789, 10 * s + 123456790, false},
      {10 * s + 123456789, 10 * s + 123456789, 10 * s + 123456791, true},
      {10 * s + 123456789, 10 * s + 200000001, 10 * s + 150000000, false},  // modified later
      {10 * s + 10000000, 10 * s + 10000000, 10 * s + 15000000, false},     // 10 ms steps
      {10 * s + 10000000, 10 * s + 10000000, 10 * s + 30000000, true},
      {10 * s, 10 * s, 11 * s + 500000000, false},                          // whole seconds
      {10 * s, 10 * s, 12 * s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EXPECT_EQ(platform::ListingTellsLaterChanges(c.ctime, c.mtime, c.clock), c.kept);
  }
}

TEST(PathTest, FolderListingGivesEachNameWithItsType) {
  TempDir dir;
  Touch(dir / "Set/file.txt");
  Touch(dir / "Set/sub/inner.txt");
  std::vector<std::pair<std::string, bool>> seen;  // name, a folder
  platform::FolderListing listing(dir / "Set");
  ASSERT_TRUE(listing.ok());
  for (std::string_view name; listing.Next(name);) seen.emplace_back(name, listing.type() == DT_DIR);
  std::sort(seen.begin(), seen.end());
  const std::vector<std::pair<std::string, bool>> expected = {{"file.txt", false}, {"sub", true}};
  EXPECT_EQ(seen, expected);

  platform::FolderListing missing(dir / "Missing");
  std::string_view name;
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.Next(name));
}

TEST(PathTest, CreatesNestedFolders) {
  TempDir dir;
  const std::string nested = dir / "a/b/c";
  EXPECT_TRUE(platform::CreateDirectories(nested));
  EXPECT_TRUE(platform::IsDirectory(nested));
  EXPECT_TRUE(platform::CreateDirectories(nested));  // already there
  Touch(dir / "file");
  EXPECT_FALSE(platform::CreateDirectories(dir / "file/sub"));
  EXPECT_FALSE(platform::CreateDirectories(""));
}

TEST(PathTest, DocumentsFolderFollowsUserDirs) {
  TempDir dir;
  const std::string home = dir / "home";
  const std::string config = dir / "config";
  fs::create_directories(config);
  ScopedEnv set_home("HOME", home);
  ScopedEnv set_config("XDG_CONFIG_HOME", config);

  struct Case {
    const char* file;  // nullptr: no user-dirs.dirs
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, home + "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home + "/Dokumente"},
      {"# written by xdg-user-dirs\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"${HOME}/文書/\"\n",
       home + "/文書"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", home + "/Documents"},  // home itself: none set
      {"XDG_DOCUMENTS_DIR=docs\n", home + "/Documents"},         // not a valid form
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home + "/Documents"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/Spaced\"\n", home + "/Spaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "(none)");
    fs::remove(config + "/user-dirs.dirs");
    if (c.file) std::ofstream(config + "/user-dirs.dirs") << c.file;
    EXPECT_EQ(platform::DocumentsFolder(), c.expected);
  }

  // A relative XDG_CONFIG_HOME is ignored.
  ScopedEnv relative("XDG_CONFIG_HOME", "relative");
  EXPECT_EQ(platform::ConfigFolder(), home + "/.config");
}

}  // namespace
