// The current user's settings store, standing in for the Windows registry
// under HKEY_CURRENT_USER. Keys ("Software\Quillmarsh\Vocabrine") and value
// names are kept exactly as given and matched without regard to ASCII case,
// as the native registry does. Values are typed as the native store types
// them: string, 32-bit integer (booleans are integers 0/1) and binary (a
// date-time is 8 bytes of binary data holding a double).
//
// Everything lives in one SQLite database, ConfigFolder() +
// "/quillmarsh/registry.sqlite3", opened in WAL mode with a busy timeout, so
// several viewer windows and the manager may use it at once. Nothing here
// throws: a missing value, or one stored with another type, gives the
// caller's default, and failed writes return false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

// The two programs' keys under HKEY_CURRENT_USER.
inline constexpr char kViewerRegistryKey[] = "Software\\Quillmarsh\\Vocabrine";
inline constexpr char kManagerRegistryKey[] = "Software\\Quillmarsh\\Vocashelf";

// The database file, from the current environment.
std::string RegistryDatabasePath();

enum class RegistryDataType : int {
  None = 0,     // no such value
  String = 1,   // REG_SZ
  Binary = 3,   // REG_BINARY (also date-time and float values)
  Integer = 4,  // REG_DWORD (also booleans)
};

class Registry {
 public:
  Registry();
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Opens a key given from the root (a leading "\" is allowed; separators are
  // "\"). With can_create the key and its missing parents are created; without
  // it a missing key fails. False when the key cannot be opened (an open key
  // stays closed then).
  bool OpenKey(const std::string& key, bool can_create);
  // Opens an existing key for reading only; writes through it fail.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool HasCurrentKey() const { return !current_key_.empty(); }
  // The open key's path as given to OpenKey (normalised), "" when none.
  const std::string& CurrentPath() const { return current_key_; }

  bool KeyExists(const std::string& key);
  // Deletes the key with all its subkeys and values. True when something was
  // deleted. Closes the current key when it lies inside the deleted one.
  bool DeleteKey(const std::string& key);

  // Value tests on the open key (false / None / -1 without one).
  bool ValueExists(const std::string& name);
  RegistryDataType GetDataType(const std::string& name);
  // The size of the stored data in bytes: a string counts its UTF-8 bytes and
  // the terminating zero, as the native store does (so an empty string has
  // size 1); an integer 4; binary data its length. -1 when there is no value.
  int GetDataSize(const std::string& name);

  // Reads; the default when the value is missing or of another type.
  std::string ReadString(const std::string& name, const std::string& def = std::string());
  int32_t ReadInteger(const std::string& name, int32_t def = 0);
  bool ReadBool(const std::string& name, bool def = false);  // integer != 0
  // 8 bytes of binary data holding a double (days since 30 December 1899).
  double ReadDateTime(const std::string& name, double def = 0.0);
  double ReadFloat(const std::string& name, double def = 0.0);
  // Whole binary value; false (out emptied) when missing or not binary.
  bool ReadBinaryData(const std::string& name, std::vector<uint8_t>& out);
  // Copies a binary value of at most `size` bytes into buffer and returns the
  // number copied; -1 (buffer untouched) when it is missing, not binary or
  // larger than the buffer.
  int ReadBinaryData(const std::string& name, void* buffer, int size);

  // Writes replace a value of any type. False without a writable open key or
  // when the database refuses.
  [[nodiscard]] bool WriteString(const std::string& name, const std::string& value);
  [[nodiscard]] bool WriteInteger(const std::string& name, int32_t value);
  [[nodiscard]] bool WriteBool(const std::string& name, bool value);
  [[nodiscard]] bool WriteDateTime(const std::string& name, double value);
  [[nodiscard]] bool WriteFloat(const std::string& name, double value);
  [[nodiscard]] bool WriteBinaryData(const std::string& name, const void* data, int size);

  // True when the value existed and was deleted.
  bool DeleteValue(const std::string& name);
  // Names of the open key's values and of its direct subkeys, sorted without
  // regard to case.
  std::vector<std::string> GetValueNames();
  std::vector<std::string> GetKeyNames();

 private:
  bool Connect(bool for_write);
  bool WriteValue(const std::string& name, RegistryDataType type, const void* data, size_t size);
  bool ReadValue(const std::string& name, RegistryDataType& type, std::vector<uint8_t>& data);

  sqlite3* db_ = nullptr;
  bool db_writable_ = false;
  std::string current_key_;  // normalised, "" when no key is open
  bool read_only_ = false;
};

}  // namespace platform
