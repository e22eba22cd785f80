// How an index file names another it was made from (the positions file its
// z_el and z_wl, the gram table its word list), so that a reader can tell
// whether it still describes that file: 24 bytes, the file's u64 size, u64
// inode and u64 modification time in nanoseconds, little-endian. A rename
// keeps them; any rewrite makes new ones.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/byte_view.h"
#include "platform/file.h"  // FileIdentity

inline constexpr size_t kIndexFileStampBytes = 24;

inline void PutIndexFileStamp(uint8_t* p, const platform::FileIdentity& file) {
  StoreU64LE(p, static_cast<uint64_t>(file.size));
  StoreU64LE(p + 8, file.inode);
  StoreU64LE(p + 16, static_cast<uint64_t>(file.mtimeNs));
}

// Whether the stamp at p names the file (a missing file never).
inline bool IndexFileStampNames(const uint8_t* p, const platform::FileIdentity& file) {
  return file.exists() && LoadU64LE(p) == static_cast<uint64_t>(file.size) && LoadU64LE(p + 8) == file.inode &&
         LoadU64LE(p + 16) == static_cast<uint64_t>(file.mtimeNs);
}
