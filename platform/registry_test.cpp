/*
 * Tests the settings store against a real SQLite file in a temporary folder, which the fixture
 * makes the config folder through XDG_CONFIG_HOME. The environment must be set before a Registry
 * first connects, since the path is worked out at that point. Several tests use a second Registry
 * object, with its own connection, to show that data reached the database and did not just stay in
 * the first object. The last test forks, to have two processes write at once.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include "tests/fixtures/temp_dir.h"

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegistryDataType;

namespace {

// Points the settings store at a fresh folder for one test.
class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = tmp_.path();
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // records that the variable was not set, so TearDown removes it instead of setting it to "".
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_config_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (old_config_) ::setenv("XDG_CONFIG_HOME", old_config_->c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
  }

  fixtures::ScopedTempDir tmp_{"vr_registry"};
  std::string dir_;
  std::optional<std::string> old_config_;
};

constexpr char kKey[] = "Software\\Quillmarsh\\Test";

// The order matters: the failing opens, reads and writes come first, and the file must still be
// absent after them. Only then does OpenKey with can_create make it.
TEST_F(RegistryTest, StoreLivesInConfigFolderAndReadsDoNotCreateIt) {
  EXPECT_EQ(platform::RegistryDatabasePath(), dir_ + "/quillmarsh/registry.sqlite3");
  Registry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly(platform::kViewerRegistryKey));
  EXPECT_FALSE(reg.OpenKey(platform::kViewerRegistryKey, false));
  EXPECT_FALSE(reg.KeyExists(platform::kViewerRegistryKey));
  EXPECT_EQ(reg.ReadInteger("x", 7), 7);
  EXPECT_FALSE(reg.WriteInteger("x", 1));  // no key open
  EXPECT_FALSE(fs::exists(platform::RegistryDatabasePath()));

  ASSERT_TRUE(reg.OpenKey(platform::kViewerRegistryKey, true));
  EXPECT_TRUE(fs::exists(platform::RegistryDatabasePath()));
  // Another case and extra separators at both ends still find the key, through NormaliseKey and
  // the NOCASE column.
  EXPECT_TRUE(reg.KeyExists("\\software\\QUILLMARSH\\vocabrine\\"));
}

TEST_F(RegistryTest, TypedValuesRoundTripAndOtherTypesGiveDefaults) {
  {
    // The inner scope destroys the writer, and so closes its connection, before the reader opens.
    Registry w;
    ASSERT_TRUE(w.OpenKey(kKey, true));
    const uint8_t bin[] = {1, 2, 3, 4};
    ASSERT_TRUE(w.WriteString("s", "日本語"));
    ASSERT_TRUE(w.WriteString("empty", ""));
    ASSERT_TRUE(w.WriteInteger("i", -5));
    ASSERT_TRUE(w.WriteBool("b", true));
    ASSERT_TRUE(w.WriteDateTime("d", 45000.25));
    ASSERT_TRUE(w.WriteBinaryData("bin", bin, 4));
    ASSERT_TRUE(w.WriteBinaryData("nothing", nullptr, 0));
  }
  // A second object, a second connection: everything was stored.
  Registry r;
  ASSERT_TRUE(r.OpenKeyReadOnly("software\\quillmarsh\\test"));
  EXPECT_EQ(r.ReadString("s"), "日本語");
  EXPECT_EQ(r.ReadString("S"), "日本語");  // names ignore case
  EXPECT_EQ(r.ReadInteger("i"), -5);
  EXPECT_TRUE(r.ReadBool("b"));
  EXPECT_DOUBLE_EQ(r.ReadDateTime("d"), 45000.25);
  std::vector<uint8_t> got;
  EXPECT_TRUE(r.ReadBinaryData("bin", got));
  EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3, 4}));
  // Filled with 9 so that the check after the failed read can tell an untouched buffer from one
  // partly overwritten with 1, 2, 3.
  uint8_t small[3] = {9, 9, 9};
  EXPECT_EQ(r.ReadBinaryData("bin", small, 3), -1);  // does not fit
  EXPECT_EQ(small[0], 9);
  uint8_t big[8] = {};
  EXPECT_EQ(r.ReadBinaryData("bin", big, 8), 4);
  EXPECT_EQ(big[3], 4);

  // Size and type of each value; strings count their terminator.
  struct SizeCase {
    const char* name;
    int size;
    RegistryDataType type;
  };
  // "s" is three characters of 3 UTF-8 bytes each, so 9 plus the terminator gives 10. "nothing" is
  // stored with size 0 and still exists, while "missing" gives -1.
  const SizeCase sizes[] = {
      {"s", 10, RegistryDataType::String},  {"empty", 1, RegistryDataType::String},
      {"i", 4, RegistryDataType::Integer},  {"b", 4, RegistryDataType::Integer},
      {"d", 8, RegistryDataType::Binary},   {"bin", 4, RegistryDataType::Binary},
      {"nothing", 0, RegistryDataType::Binary}, {"missing", -1, RegistryDataType::None},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.GetDataSize(c.name), c.size);
    EXPECT_EQ(r.GetDataType(c.name), c.type);
    EXPECT_EQ(r.ValueExists(c.name), c.type != RegistryDataType::None);
  }

  // A value of another type (or none) gives the caller's default.
  EXPECT_EQ(r.ReadInteger("s", 77), 77);
  // "bin" has 4 bytes, just like an integer, so it is the stored type and not the length that
  // leads to the default.
  EXPECT_EQ(r.ReadInteger("bin", 77), 77);
  EXPECT_EQ(r.ReadString("i", "def"), "def");
  EXPECT_EQ(r.ReadString("missing", "def"), "def");
  // The default is true here, so a result of false would show that the string had been read as a
  // boolean.
  EXPECT_TRUE(r.ReadBool("s", true));
  EXPECT_FALSE(r.ReadBool("d", false));
  EXPECT_DOUBLE_EQ(r.ReadDateTime("bin", 1.5), 1.5);  // 4 bytes, not 8
  EXPECT_DOUBLE_EQ(r.ReadDateTime("i", 1.5), 1.5);
  EXPECT_FALSE(r.ReadBinaryData("s", got));
  EXPECT_TRUE(got.empty());

  // Read-only: nothing changes.
  EXPECT_FALSE(r.WriteInteger("i", 1));
  EXPECT_FALSE(r.DeleteValue("i"));
  EXPECT_EQ(r.ReadInteger("i"), -5);
}

TEST_F(RegistryTest, RewritingChangesTypeAndDeleteValueRemovesIt) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  ASSERT_TRUE(reg.WriteString("v", "text"));
  ASSERT_TRUE(reg.WriteInteger("V", 3));  // same value, another case
  EXPECT_EQ(reg.GetDataType("v"), RegistryDataType::Integer);
  EXPECT_EQ(reg.ReadString("v", "gone"), "gone");
  // One name is left, as "V" replaced the row of "v" instead of adding a second one.
  EXPECT_EQ(reg.GetValueNames().size(), 1u);
  EXPECT_TRUE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.DeleteValue("v"));
  EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, KeyTreeListsAndDeletesRecursively) {
  Registry reg;
  // Only the deepest key is named; "Software\Q\A" comes into being with it, which the open without
  // can_create then shows.
  ASSERT_TRUE(reg.OpenKey("Software\\Q\\A\\B", true));
  ASSERT_TRUE(reg.WriteInteger("deep", 1));
  ASSERT_TRUE(reg.OpenKey("Software\\Q\\A", false));  // created as a parent
  ASSERT_TRUE(reg.WriteInteger("mid", 1));
  // Siblings whose names begin like "A" must survive deleting "A".
  for (const char* sibling : {"Software\\Q\\AB", "Software\\Q\\A_", "Software\\Q\\A%"}) {
    ASSERT_TRUE(reg.OpenKey(sibling, true));
    ASSERT_TRUE(reg.WriteString("keep", "yes"));
  }
  ASSERT_TRUE(reg.OpenKey("Software\\Q", false));
  // Written in reverse order, so the sorted list below cannot come from insertion order.
  ASSERT_TRUE(reg.WriteString("zeta", "1"));
  ASSERT_TRUE(reg.WriteString("Alpha", "1"));
  // NOCASE compares letters as lower case, so "_" (0x5F) sorts before "b" (0x62). Plain byte order
  // would put "AB" before "A_", as "B" is 0x42.
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"A", "A%", "A_", "AB"}));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Alpha", "zeta"}));

  // Another object holds the key that is deleted: its writes fail after.
  Registry holder;
  // The holder keeps just the path, so deleting the key through reg does not close it there. Its
  // write then fails because WriteValue stores only into a key that still exists.
  ASSERT_TRUE(holder.OpenKey("Software\\Q\\A\\B", false));

  EXPECT_TRUE(reg.DeleteKey("software\\q\\a"));
  EXPECT_FALSE(reg.DeleteKey("Software\\Q\\A"));
  EXPECT_FALSE(reg.KeyExists("Software\\Q\\A"));
  EXPECT_FALSE(reg.KeyExists("Software\\Q\\A\\B"));
  EXPECT_FALSE(holder.WriteInteger("deep", 2));
  EXPECT_FALSE(holder.ValueExists("deep"));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"A%", "A_", "AB"}));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Q\\AB"));
  EXPECT_EQ(reg.ReadString("keep"), "yes");

  // Deleting the open key (or a parent of it) closes it.
  ASSERT_TRUE(reg.OpenKey("Software\\Q\\AB", false));
  // The open key is "Software\Q\AB", inside the deleted one, so this covers closing by a parent
  // and not only by the key itself.
  EXPECT_TRUE(reg.DeleteKey("Software\\Q"));
  EXPECT_FALSE(reg.HasCurrentKey());
  EXPECT_FALSE(reg.OpenKey("", true));
}

TEST_F(RegistryTest, NamesAreDataNotSql) {
  // Contains a quote and SQL text but no backslash, so it stays a single key component. It must
  // come back unchanged as key, name and value, with the other value still there.
  const std::string hostile = "x'); DROP TABLE reg_values; --";
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\" + hostile, true));
  ASSERT_TRUE(reg.WriteString(hostile, hostile));
  ASSERT_TRUE(reg.WriteString("other", "still here"));
  Registry again;
  ASSERT_TRUE(again.OpenKeyReadOnly("Software\\" + hostile));
  EXPECT_EQ(again.ReadString(hostile), hostile);
  EXPECT_EQ(again.ReadString("other"), "still here");
}

// Two processes write and read the store at the same time; every write must
// land and every read must see either nothing or the written value.
TEST_F(RegistryTest, TwoProcessesShareTheStore) {
  constexpr int kValues = 150;
  // Runs in both processes, with me as 0 or 1. The codes tell the failures apart: 1 for a failed
  // open or write, 2 for not reading back its own value, 3 for a wrong value from the other
  // process.
  auto work = [&](int me) -> int {
    const std::string mine = std::string(kKey) + "\\P" + std::to_string(me);
    const std::string theirs = std::string(kKey) + "\\P" + std::to_string(1 - me);
    for (int i = 0; i < kValues; ++i) {
      // New objects in each round make every step open its own connection, so opening and schema
      // setup are also exercised while the other process writes.
      Registry w;
      if (!w.OpenKey(mine, true) || !w.WriteInteger("v" + std::to_string(i), i * 10 + me)) return 1;
      if (w.ReadInteger("v" + std::to_string(i), -1) != i * 10 + me) return 2;
      Registry r;
      if (r.OpenKeyReadOnly(theirs)) {
        int seen = r.ReadInteger("v" + std::to_string(i), -1);
        // The last digit names the writer: for i = 12, process 0 stores 120 and process 1 stores
        // 121. -1 is no error, as the other process may not have got that far.
        if (seen != -1 && seen != i * 10 + (1 - me)) return 3;
      }
    }
    return 0;
  };

  // No Registry is open in this test at the fork, which matters because an SQLite connection must
  // not be carried into a child process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips destructors and exit handlers, so the child does not remove the temporary folder
  // the parent still uses, nor run the rest of the test.
  if (child == 0) ::_exit(work(1));
  const int parent_result = work(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(parent_result, 0);

  Registry check;
  for (int me = 0; me < 2; ++me) {
    ASSERT_TRUE(check.OpenKeyReadOnly(std::string(kKey) + "\\P" + std::to_string(me)));
    // Counts the names after both processes have finished, so a lost write shows even if no read
    // noticed it. The last values are 1490 and 1491.
    EXPECT_EQ(check.GetValueNames().size(), static_cast<size_t>(kValues));
    EXPECT_EQ(check.ReadInteger("v" + std::to_string(kValues - 1)), (kValues - 1) * 10 + me);
  }
}

}  // namespace
