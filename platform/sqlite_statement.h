// SQLite behind the platform layer: a connection opened read-only (a
// product's own database) and one prepared statement, finalised on every
// path out. Values reach SQL only as bound parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// A database file opened read-only: no create, no write, no journal. The
// handle is null when the open failed (no handle is kept then either).
// For a product's own database, which does not change while it is in use:
// the shared lock its first read takes is held until the close (others may
// read it meanwhile, not write it), so that each query after that costs no
// locking and no check of the file; and its page cache holds 16 MB, the
// rows of a long result list.
class ReadOnlyDatabase {
 public:
  explicit ReadOnlyDatabase(const std::string& path);
  ~ReadOnlyDatabase();
  ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
  ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

  bool ok() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  // Not ok when db is null or the SQL does not compile (a missing table).
  SqliteStatement(sqlite3* db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  SqliteStatement& Bind(int index, std::string_view text);
  SqliteStatement& BindInt(int index, int value);
  SqliteStatement& BindInt64(int index, int64_t value);
  SqliteStatement& BindBlob(int index, const void* data, size_t size);
  // Ready to run again with new bindings.
  void Reset();
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  bool Run();  // Step() gave SQLITE_DONE
  bool NextRow();  // Step() gave SQLITE_ROW
  // The last step ended in an error rather than a row or the end.
  bool Failed() const { return failed_; }
  int ColumnCount() const;
  // A column's text; NULL, a missing column or a value SQLite cannot give
  // as text read as empty.
  std::string Text(int column);
  // The same text where SQLite holds it, without a copy: valid until the
  // next step, reset or finalise of this statement.
  std::string_view TextView(int column);
  int Int(int column);
  std::vector<uint8_t> Blob(int column);

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

}  // namespace platform
