/*
 * Keeps typed values under backslash-separated key paths in two SQLite tables, one row per key and
 * one per value. An open key is not a handle but a normalised path held in the object, and each
 * read or write queries by that path, so changes made by other processes are seen. Connect opens
 * the database when it is first needed and sets up the schema before the first write. Typed reads
 * end in ReadValue and typed writes in WriteValue; both sides share one byte layout, with numbers
 * little-endian and strings without a terminator. Value calls need OpenKey or OpenKeyReadOnly
 * first.
 */
#include "platform/registry.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/path.h"
#include "platform/sqlite_statement.h"

namespace platform {

std::string RegistryDatabasePath() { return ConfigFolder() + "/quillmarsh/registry.sqlite3"; }

namespace {

// Long enough to wait out another program's write; writes here are tiny.
constexpr int kBusyTimeoutMs = 10000;

// Keys are stored by their full path from the root ("Software\Quillmarsh\X")
// with the parent path beside it for listing; values by key path and name.
// Paths and names compare without regard to ASCII case, as the native store.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    "  path TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,"
    "  parent TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS reg_keys_parent ON reg_keys(parent);"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  key TEXT NOT NULL COLLATE NOCASE,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key, name));";

using Statement = SqliteStatement;

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// "\Software\\Quillmarsh\" -> "Software\Quillmarsh": empty components dropped.
std::string NormaliseKey(const std::string& key) {
  std::string out;
  size_t pos = 0;
  while (pos <= key.size()) {
    size_t next = key.find('\\', pos);
    if (next == std::string::npos) next = key.size();
    // Two separators in a row, or one at either end, give next == pos and add nothing. A key made
    // of separators alone therefore becomes "", which the callers refuse.
    if (next > pos) {
      if (!out.empty()) out += '\\';
      out.append(key, pos, next - pos);
    }
    pos = next + 1;
  }
  return out;
}

// A top-level key has the parent "", and that is what ends the upward walk in OpenKey.
std::string ParentOf(const std::string& key) {
  size_t sep = key.rfind('\\');
  return sep == std::string::npos ? std::string() : key.substr(0, sep);
}

std::string LeafOf(const std::string& key) {
  size_t sep = key.rfind('\\');
  return sep == std::string::npos ? key : key.substr(sep + 1);
}

// Expects both paths normalised. Folds ASCII letters only, to agree with the NOCASE columns.
bool SameKeyOrInside(const std::string& key, const std::string& outer) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (key.size() < outer.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i) {
    if (lower(key[i]) != lower(outer[i])) return false;
  }
  // The separator test keeps siblings apart: "Q\AB" begins with "Q\A" but has 'B' at index 3, so
  // it is not inside it, while "Q\A\B" is.
  return key.size() == outer.size() || key[outer.size()] == '\\';
}

// Fixes the byte order independently of the machine: -5 is 0xFFFFFFFB and is stored as FB FF FF
// FF.
void PutU32LE(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

Registry::Registry() = default;

// Closing a null handle is a no-op in SQLite, so an object that never connected needs no test
// here.
Registry::~Registry() { sqlite3_close(db_); }

// Moves the object through three states: no database, open for reading, and ready for writing. A
// later write request on a connection opened by a read skips the opening and only runs the write
// setup below. Any method that touches db_ must call this first and stop when it returns false.
bool Registry::Connect(bool for_write) {
  if (db_ && (db_writable_ || !for_write)) return true;
  const std::string path = RegistryDatabasePath();
  if (!db_) {
    if (!for_write) {
      // Reading never creates the store: without it every value is missing.
      struct stat st;
      if (::stat(path.c_str(), &st) != 0) return false;
    } else if (!CreateDirectories(FolderOf(path))) {
      return false;
    }
    int flags = SQLITE_OPEN_READWRITE | (for_write ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands back a handle even when opening fails, and it has to be closed.
      // Resetting db_ to null keeps the next Connect from taking it for an open store.
      sqlite3_close(db_);
      db_ = nullptr;
      // A store we may not write can still be read.
      if (for_write || sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
      }
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  if (for_write) {
    // WAL lets readers go on while another process writes.
    Exec(db_, "PRAGMA journal_mode=WAL;");
    // In WAL mode this still keeps the store consistent on a crash; it only
    // drops the sync on every small settings write.
    Exec(db_, "PRAGMA synchronous=NORMAL;");
    // Set only once the schema is in place, so a failure here leaves db_writable_ false and the
    // next write request tries the setup again.
    if (!Exec(db_, kSchema)) return false;
    db_writable_ = true;
  }
  return true;
}

bool Registry::OpenKey(const std::string& key, bool can_create) {
  // Closing first means that a failed open leaves no key open, rather than the previous one, to
  // which later writes would otherwise go.
  CloseKey();
  const std::string norm = NormaliseKey(key);
  if (norm.empty()) return false;
  if (!can_create) {
    if (!KeyExists(norm)) return false;
  } else {
    if (!Connect(true)) return false;
    // The key and every missing parent, in one transaction.
    if (!Exec(db_, "BEGIN IMMEDIATE;")) return false;
    bool good = true;
    std::string path = norm;
    // Walks from the leaf to the root: "Software\Q\A", then "Software\Q", then "Software", whose
    // parent "" ends the loop. OR IGNORE leaves existing rows alone, so a key keeps the spelling
    // it was first created with.
    while (good && !path.empty()) {
      Statement insert(db_, "INSERT OR IGNORE INTO reg_keys(path, parent, name) VALUES(?1, ?2, ?3);");
      good = insert.Bind(1, path).Bind(2, ParentOf(path)).Bind(3, LeafOf(path)).Run();
      path = ParentOf(path);
    }
    if (!good || !Exec(db_, "COMMIT;")) {
      Exec(db_, "ROLLBACK;");
      return false;
    }
  }
  current_key_ = norm;
  read_only_ = false;
  return true;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  const std::string norm = NormaliseKey(key);
  if (norm.empty() || !KeyExists(norm)) return false;
  current_key_ = norm;
  read_only_ = true;
  return true;
}

void Registry::CloseKey() {
  current_key_.clear();
  read_only_ = false;
}

bool Registry::KeyExists(const std::string& key) {
  const std::string norm = NormaliseKey(key);
  if (norm.empty() || !Connect(false)) return false;
  Statement q(db_, "SELECT 1 FROM reg_keys WHERE path = ?1;");
  return q.Bind(1, norm).Step() == SQLITE_ROW;
}

bool Registry::DeleteKey(const std::string& key) {
  const std::string norm = NormaliseKey(key);
  // KeyExists comes first because it connects for reading only; deleting from a store that does
  // not exist must not create one.
  if (norm.empty() || !KeyExists(norm) || !Connect(true)) return false;
  const std::string prefix = norm + "\\";
  if (!Exec(db_, "BEGIN IMMEDIATE;")) return false;
  // The prefix ends in a separator, so deleting "Q\A" reaches "Q\A\B" but not "Q\AB". It is
  // compared with substr and not LIKE, since "_" and "%" may occur in key names and LIKE would
  // treat them as wildcards.
  Statement values(db_,
                   "DELETE FROM reg_values WHERE key = ?1 OR "
                   "substr(key, 1, length(?2)) = ?2 COLLATE NOCASE;");
  Statement keys(db_,
                 "DELETE FROM reg_keys WHERE path = ?1 OR "
                 "substr(path, 1, length(?2)) = ?2 COLLATE NOCASE;");
  bool good = values.Bind(1, norm).Bind(2, prefix).Run();
  good = good && keys.Bind(1, norm).Bind(2, prefix).Run();
  // Counts the rows of the last statement, the keys and not the values. It has to be read before
  // COMMIT and before any other statement that changes rows.
  int deleted = good ? sqlite3_changes(db_) : 0;
  if (!good || !Exec(db_, "COMMIT;")) {
    Exec(db_, "ROLLBACK;");
    return false;
  }
  if (!current_key_.empty() && SameKeyOrInside(current_key_, norm)) CloseKey();
  return deleted > 0;
}

// The outputs are reset before anything can fail, so callers such as GetDataType may ignore the
// result and still see None. On success the type is one of the three stored kinds, and an Integer
// has exactly 4 bytes.
bool Registry::ReadValue(const std::string& name, RegistryDataType& type, std::vector<uint8_t>& data) {
  type = RegistryDataType::None;
  data.clear();
  if (current_key_.empty() || !Connect(false)) return false;
  Statement q(db_, "SELECT type, data FROM reg_values WHERE key = ?1 AND name = ?2;");
  if (q.Bind(1, current_key_).Bind(2, name).Step() != SQLITE_ROW) return false;
  int t = q.Int(0);
  if (t != static_cast<int>(RegistryDataType::String) && t != static_cast<int>(RegistryDataType::Binary) &&
      t != static_cast<int>(RegistryDataType::Integer)) {
    return false;
  }
  type = static_cast<RegistryDataType>(t);
  data = q.Blob(1);
  // An integer is exactly 4 bytes; anything else is a damaged row.
  if (type == RegistryDataType::Integer && data.size() != 4) {
    type = RegistryDataType::None;
    data.clear();
    return false;
  }
  return true;
}

bool Registry::ValueExists(const std::string& name) { return GetDataType(name) != RegistryDataType::None; }

RegistryDataType Registry::GetDataType(const std::string& name) {
  RegistryDataType type;
  std::vector<uint8_t> data;
  ReadValue(name, type, data);
  return type;
}

int Registry::GetDataSize(const std::string& name) {
  RegistryDataType type;
  std::vector<uint8_t> data;
  if (!ReadValue(name, type, data)) return -1;
  // Strings count their terminating zero, as the native store does.
  return static_cast<int>(data.size()) + (type == RegistryDataType::String ? 1 : 0);
}

std::string Registry::ReadString(const std::string& name, const std::string& def) {
  RegistryDataType type;
  std::vector<uint8_t> data;
  if (!ReadValue(name, type, data) || type != RegistryDataType::String) return def;
  return std::string(data.begin(), data.end());
}

int32_t Registry::ReadInteger(const std::string& name, int32_t def) {
  RegistryDataType type;
  std::vector<uint8_t> data;
  if (!ReadValue(name, type, data) || type != RegistryDataType::Integer) return def;
  uint32_t v = 0;
  // Starts at the top byte, undoing PutU32LE: FB FF FF FF gives 0xFFFFFFFB, which is -5. Indexing
  // up to 3 relies on the length check in ReadValue.
  for (int i = 3; i >= 0; --i) v = (v << 8) | data[static_cast<size_t>(i)];
  return static_cast<int32_t>(v);
}

bool Registry::ReadBool(const std::string& name, bool def) {
  if (GetDataType(name) != RegistryDataType::Integer) return def;
  return ReadInteger(name, 0) != 0;
}

double Registry::ReadDateTime(const std::string& name, double def) {
  uint8_t bytes[8];
  // Accepts exactly 8 bytes: shorter data returns its own length and longer data returns -1, and
  // both lead to the default.
  if (ReadBinaryData(name, bytes, 8) != 8) return def;
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double Registry::ReadFloat(const std::string& name, double def) { return ReadDateTime(name, def); }

bool Registry::ReadBinaryData(const std::string& name, std::vector<uint8_t>& out) {
  RegistryDataType type;
  if (!ReadValue(name, type, out) || type != RegistryDataType::Binary) {
    // ReadValue also succeeds for strings and integers, and has then filled out with their bytes,
    // so it must be emptied again.
    out.clear();
    return false;
  }
  return true;
}

int Registry::ReadBinaryData(const std::string& name, void* buffer, int size) {
  std::vector<uint8_t> data;
  if (size < 0 || !ReadBinaryData(name, data) || data.size() > static_cast<size_t>(size)) return -1;
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return static_cast<int>(data.size());
}

// The one place where values are stored; it refuses without an open key or through a read-only
// one. Replacing the row also replaces its type and the spelling of its name.
bool Registry::WriteValue(const std::string& name, RegistryDataType type, const void* data, size_t size) {
  if (current_key_.empty() || read_only_ || !Connect(true)) return false;
  // Only into a key that still exists: another process may have deleted it.
  Statement put(db_,
                "INSERT OR REPLACE INTO reg_values(key, name, type, data) "
                "SELECT ?1, ?2, ?3, ?4 WHERE EXISTS(SELECT 1 FROM reg_keys WHERE path = ?1);");
  if (!put.Bind(1, current_key_).Bind(2, name).BindInt(3, static_cast<int>(type)).BindBlob(4, data, size).Run())
    return false;
  // The insert runs without error even when the key is gone and no row is selected. The change
  // count tells the two apart: 1 for a stored value, 0 for a vanished key.
  return sqlite3_changes(db_) == 1;
}

bool Registry::WriteString(const std::string& name, const std::string& value) {
  // The value ends at a zero byte, as a native string value would.
  size_t len = value.find('\0');
  if (len == std::string::npos) len = value.size();
  return WriteValue(name, RegistryDataType::String, value.data(), len);
}

bool Registry::WriteInteger(const std::string& name, int32_t value) {
  uint8_t bytes[4];
  PutU32LE(bytes, static_cast<uint32_t>(value));
  return WriteValue(name, RegistryDataType::Integer, bytes, 4);
}

bool Registry::WriteBool(const std::string& name, bool value) { return WriteInteger(name, value ? 1 : 0); }

bool Registry::WriteDateTime(const std::string& name, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  uint8_t bytes[8];
  // Low half first, so the 8 bytes are little-endian as ReadDateTime expects: 1.0 has the bits
  // 0x3FF0000000000000 and is stored as six zero bytes, then F0 3F.
  PutU32LE(bytes, static_cast<uint32_t>(bits));
  PutU32LE(bytes + 4, static_cast<uint32_t>(bits >> 32));
  return WriteValue(name, RegistryDataType::Binary, bytes, 8);
}

bool Registry::WriteFloat(const std::string& name, double value) { return WriteDateTime(name, value); }

bool Registry::WriteBinaryData(const std::string& name, const void* data, int size) {
  // A null pointer is accepted only with size 0, which stores an empty binary value; that differs
  // from a missing one, as GetDataSize gives 0 and not -1.
  if (size < 0 || (size > 0 && !data)) return false;
  return WriteValue(name, RegistryDataType::Binary, data, static_cast<size_t>(size));
}

bool Registry::DeleteValue(const std::string& name) {
  if (current_key_.empty() || read_only_ || !Connect(true)) return false;
  Statement del(db_, "DELETE FROM reg_values WHERE key = ?1 AND name = ?2;");
  return del.Bind(1, current_key_).Bind(2, name).Run() && sqlite3_changes(db_) > 0;
}

std::vector<std::string> Registry::GetValueNames() {
  std::vector<std::string> names;
  if (current_key_.empty() || !Connect(false)) return names;
  Statement q(db_, "SELECT name FROM reg_values WHERE key = ?1 ORDER BY name COLLATE NOCASE;");
  q.Bind(1, current_key_);
  while (q.Step() == SQLITE_ROW) names.push_back(q.Text(0));
  return names;
}

std::vector<std::string> Registry::GetKeyNames() {
  std::vector<std::string> names;
  if (current_key_.empty() || !Connect(false)) return names;
  // Matching on the parent column lists direct subkeys only; deeper ones have a longer parent
  // path.
  Statement q(db_, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE;");
  q.Bind(1, current_key_);
  while (q.Step() == SQLITE_ROW) names.push_back(q.Text(0));
  return names;
}

}  // namespace platform
