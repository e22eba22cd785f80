// A whole regular file mapped read-only into memory, opened as File opens
// (regular files only, never waiting on a pipe). The map keeps the file it
// was made from: a replacement by rename leaves the map on the old file,
// which stays whole until the map is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file.h"  // FileIdentity

namespace platform {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps exactly the file at path (closing what was open). False for a
  // missing file, anything that is not a regular file, or a failed map. An
  // empty file opens with no bytes.
  bool Open(const std::string& path);
  // As Open, but a file of at most copyUpTo bytes is read into memory
  // instead (a map of a small file, with its fault and its unmap, costs
  // more than reading it); the bytes are the same, and a replacement by
  // rename leaves them on the old version as it leaves a map. A file that
  // reads short is mapped after all.
  bool Open(const std::string& path, size_t copyUpTo);
  // Maps the regular file open at fd, whose identity (of its fstat) is
  // given; the descriptor stays the caller's. False for a failed map or no
  // file.
  bool Map(int fd, const FileIdentity& file);
  void Close();
  bool IsOpen() const { return open_; }

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // What tells the mapped file from another version of it: device, inode,
  // size and modification time, as they were when it was mapped (no file
  // when nothing is open).
  const FileIdentity& identity() const { return identity_; }
  uint64_t device() const { return identity_.device; }
  uint64_t inode() const { return identity_.inode; }
  int64_t mtimeNs() const { return identity_.mtimeNs; }

 private:
  // Maps the bytes of the file at fd and takes its identity given.
  bool MapOf(int fd, const FileIdentity& file);

  std::unique_ptr<uint8_t[]> copy_;  // the bytes read, when not mapped
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
  FileIdentity identity_;
};

}  // namespace platform
