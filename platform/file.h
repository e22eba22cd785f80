// The one way the suite opens a file to read it. Dictionary folders are
// untrusted: a name may be a named pipe (opening it for reading would wait
// for a writer for ever), a folder or a device. File opens regular files
// only, without blocking, and reads at 64-bit positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace platform {

// What tells one version of a file from another: the file itself (device
// and inode; a replacement by rename gives a new one), its size and its
// modification time (nanoseconds). size is -1 where there is no file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtimeNs = 0;

  bool exists() const { return size >= 0; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of what a stat (or fstat) gave.
FileIdentity IdentityOf(const struct ::stat& st);
// The identity of the regular file at exactly path (a symbolic link
// followed), from one stat; no file for a missing path and for anything
// but a regular file.
FileIdentity FileIdentityOf(const std::string& path);

class File {
 public:
  File() = default;
  // Opens at once; see IsOpen().
  explicit File(const std::string& path) { Open(path); }
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens the regular file at path (closing what was open). When the exact
  // path does not exist its components are matched case-insensitively, as
  // installed dictionaries need. False for a missing file and for anything
  // that is not a regular file; never waits.
  bool Open(const std::string& path);
  // Opens exactly the path given, without resolving letter case.
  bool OpenExact(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // The file's size now; -1 when no file is open.
  int64_t Size() const;
  // What the open saw of the file (it looks at it anyway, to refuse what is
  // not a regular file): its size then, device, inode and modification
  // time. Right after an open the size is what Size() would give, without
  // asking the system again. -1 / 0 when no file is open.
  int64_t SizeWhenOpened() const { return fd_ >= 0 ? identity_.size : -1; }
  const FileIdentity& identity() const { return identity_; }
  uint64_t device() const { return identity_.device; }
  uint64_t inode() const { return identity_.inode; }
  int64_t mtimeNs() const { return identity_.mtimeNs; }
  // Reads up to n bytes at offset; the bytes read, fewer at the end of the
  // file, 0 on an error, past the end or when nothing is open.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) const;
  // Reads exactly n bytes at offset; false on an error or a short read.
  bool ReadExactAt(uint64_t offset, void* buffer, size_t n) const;
  // The whole file into out (replaced); false when it cannot be read or is
  // larger than maxSize.
  bool ReadAll(std::string& out, uint64_t maxSize = UINT64_MAX) const;

  int fd() const { return fd_; }

 private:
  // ReadAll for a file of `size` bytes.
  bool ReadAllOf(int64_t size, std::string& out, uint64_t maxSize) const;
  friend bool ReadFile(const std::string& path, std::string& out, uint64_t maxSize);
  friend class KeptFile;

  int fd_ = -1;
  FileIdentity identity_;  // what the open saw
};

// A file kept open between uses, for a reader that looks into the same
// file again and again: each use gives what opening the path anew would
// give, at the price of one stat. While the path still names the file kept
// (same device and inode: a number that cannot go to another file while
// this one is held open), that file serves; a file renamed over it, removed
// or never there is opened anew (or found missing again).
class KeptFile {
 public:
  // The file at path, opened exactly or resolved as File::Open does.
  const File& Get(const std::string& path, bool exact);
  // The size the last Get saw the file at (its open, or its stat of the
  // path): what Size() would give right after Get, without asking again;
  // -1 when Get found no file.
  int64_t SizeWhenGot() const { return file_.IsOpen() ? size_ : -1; }
  // The whole file as the last Get saw it (SizeWhenGot bytes) into out
  // (replaced); false when it cannot be read or is larger than maxSize.
  bool ReadAllWhenGot(std::string& out, uint64_t maxSize = UINT64_MAX) const;
  // Up to `most` bytes at `at`, no further than the end the last Get saw
  // (one read for a record whose length is inside it); the bytes read, 0
  // when Get found no file or `at` is at or past that end.
  size_t ReadUpToAt(uint64_t at, void* buffer, size_t most) const;

 private:
  File file_;
  int64_t size_ = -1;
};

// The whole regular file at path (resolved as File::Open does); false when
// it cannot be opened or read, or is larger than maxSize.
bool ReadFile(const std::string& path, std::string& out, uint64_t maxSize = UINT64_MAX);

// The size of the regular file at exactly path (a symbolic link followed),
// from one stat; nothing for a missing path and for anything but a file.
std::optional<uint64_t> RegularFileSize(const std::string& path);

// Whether a page may be pointed at exactly path (a symbolic link
// followed), from one stat and nothing opened: true for a regular file and
// for nothing there at all (the page then finds nothing); false for a
// folder, a named pipe (whose open waits for a writer for ever), a device,
// a socket, and a path that cannot be looked at.
bool IsRegularFileOrMissing(const std::string& path);

// Whether exactly path (a symbolic link followed) is a file kept from
// being written: one this process may not write, or one whose mode lets no
// one write it (the read-only mark a user sets; root, who could write it
// all the same, keeps off too). False for a missing path.
bool IsReadOnlyFile(const std::string& path);

// Up to n bytes from the start of the file and its size. False when the
// file cannot be opened.
bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, uint64_t& size);

}  // namespace platform
