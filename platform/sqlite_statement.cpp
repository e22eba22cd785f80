#include "platform/sqlite_statement.h"

#include <sqlite3.h>

namespace platform {

ReadOnlyDatabase::ReadOnlyDatabase(const std::string& path) {
  // Even a failed open can hand back a handle: it is closed, never kept.
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (rc == SQLITE_OK) {
    db_ = db;
    // The shared lock of the first read is kept until the close: no query
    // after it locks, checks the file for a change or refills the cache.
    // A larger cache keeps the pages of a result list's rows.
    sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-16384;", nullptr, nullptr, nullptr);
  } else {
    sqlite3_close(db);
  }
}

ReadOnlyDatabase::~ReadOnlyDatabase() { sqlite3_close(db_); }

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
  if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
  if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::BindInt(int index, int value) {
  if (stmt_) sqlite3_bind_int(stmt_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::BindInt64(int index, int64_t value) {
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const void* data, size_t size) {
  // A zero-length blob must still be a blob, not NULL.
  if (stmt_) sqlite3_bind_blob(stmt_, index, size ? data : "", static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

void SqliteStatement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::Step() {
  const int rc = stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
  failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
  return rc;
}

bool SqliteStatement::Run() { return Step() == SQLITE_DONE; }

bool SqliteStatement::NextRow() { return Step() == SQLITE_ROW; }

int SqliteStatement::ColumnCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string SqliteStatement::Text(int column) { return std::string(TextView(column)); }

std::string_view SqliteStatement::TextView(int column) {
  if (!stmt_ || column < 0 || column >= sqlite3_column_count(stmt_)) return {};
  const unsigned char* t = sqlite3_column_text(stmt_, column);
  return t ? std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string_view();
}

int SqliteStatement::Int(int column) { return stmt_ ? sqlite3_column_int(stmt_, column) : 0; }

std::vector<uint8_t> SqliteStatement::Blob(int column) {
  if (!stmt_) return {};
  const void* b = sqlite3_column_blob(stmt_, column);
  const int n = sqlite3_column_bytes(stmt_, column);
  if (!b || n <= 0) return {};
  const uint8_t* p = static_cast<const uint8_t*>(b);
  return std::vector<uint8_t>(p, p + n);
}

}  // namespace platform
