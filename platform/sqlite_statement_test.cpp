#include "platform/sqlite_statement.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "tests/fixtures/temp_dir.h"

namespace {

// The bytes SQLite holds from the heap right now: every connection holds
// some, so a handle left open shows here.
sqlite3_int64 SqliteMemoryInUse() {
  sqlite3_int64 current = 0, highest = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
  return current;
}

TEST(ReadOnlyDatabase, AFailedOpenKeepsNoHandle) {
  fixtures::ScopedTempDir dir{"vr_sqlite"};
  const std::string good = dir.Path("good.sqlite");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(good.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES('a');", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // What SQLite sets up once for the process is in place before counting.
  { platform::ReadOnlyDatabase warm(good); }
  const sqlite3_int64 before = SqliteMemoryInUse();
  {
    platform::ReadOnlyDatabase open(good);
    ASSERT_TRUE(open.ok());
    ASSERT_GT(SqliteMemoryInUse(), before);  // the count does see a connection
    platform::SqliteStatement q(open.handle(), "SELECT x FROM t;");
    ASSERT_TRUE(q.NextRow());
    EXPECT_EQ(q.Text(0), "a");
  }
  EXPECT_EQ(SqliteMemoryInUse(), before);

  // sqlite3_open_v2 hands back a handle even when it fails: none may stay.
  dir.Write("folder/x", "x");
  for (const std::string& path : {dir.Path("missing.sqlite"), dir.Path("no/such/folder.sqlite"), dir.Path("folder")}) {
    {
      platform::ReadOnlyDatabase failed(path);
      EXPECT_FALSE(failed.ok()) << path;
      EXPECT_EQ(failed.handle(), nullptr);
    }
    EXPECT_EQ(SqliteMemoryInUse(), before) << path;
  }
}

}  // namespace
