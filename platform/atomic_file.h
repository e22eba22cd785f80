// Replacing a file the suite relies on: the new content goes to a temporary
// file in the same folder, is flushed and checked, and only then renamed over
// the old one. Any failure leaves the old file untouched and is reported.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"  // FileIdentity

struct stat;

namespace platform {

// Whether commits make their files durable: each temporary synced before
// its rename (the temporaries of one commit side by side), the folder
// synced after the renames, disk writes started early for big files. On by
// default, and the programs never turn it off. A process whose files are
// thrown away at once (a fuzz target's scratch index) may: the files are
// then written, checked and renamed exactly as before, only not forced to
// the disk, and no helper thread is started for a commit.
void SetDurableCommits(bool durable);
bool DurableCommits();

// Test hook: when set, called before every write with the number of writes
// already done by any AtomicFile in this process; returning true makes that
// write fail. Lets tests prove that a failure half-way keeps the old files.
extern std::function<bool(uint64_t write_index)> g_atomic_write_fault;

class AtomicFile {
 public:
  explicit AtomicFile(std::string target_path);
  // The temporary file is named target_path + temp_suffix (a file of that
  // name left over is replaced, never followed where it links).
  AtomicFile(std::string target_path, std::string temp_suffix);
  // The temporary file is exactly temp.path, a name of the caller's own in
  // the target's folder (a file of that name left over is replaced, never
  // followed where it links); the target's name itself is replaced, link or
  // not, so Open does not look at it first.
  struct Temp {
    std::string path;
  };
  AtomicFile(std::string target_path, Temp temp);
  ~AtomicFile();  // discards the temporary file unless Commit succeeded
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. False when it cannot be created.
  [[nodiscard]] bool Open();
  bool Write(const void* data, size_t size);
  bool Write(std::string_view s) { return Write(s.data(), s.size()); }
  // Write for a caller that gathers its bytes itself: what is buffered here
  // goes first, then the bytes straight to the file, without this buffer.
  bool WriteUnbuffered(const void* data, size_t size);
  bool WriteU8(uint8_t v) { return Write(&v, 1); }
  bool WriteU16LE(uint16_t v);
  bool WriteU32LE(uint32_t v);
  bool WriteU64LE(uint64_t v);
  bool ok() const { return ok_; }
  uint64_t written() const { return written_; }

  // Flushes, syncs and renames over the target. False (and the old file kept)
  // when any write failed or the rename did not happen.
  [[nodiscard]] bool Commit();
  // Drops the temporary file; the target is not touched. False while a
  // temporary is left that could not be deleted (Discard tries again).
  bool Discard();

  // Starts the disk writes of bytes already written, without waiting for
  // them, so that the sync of Commit has less left to wait for; every few
  // megabytes started, the file is also synced on the clean-up thread
  // (platform::RunLater). Threads may call it at once.
  void StartWriteback(uint64_t offset, uint64_t length);

  // Hands the bytes written so far to the file and gives what the temporary
  // file is now (its inode and size stay through the rename, and its
  // modification time while nothing more is written); no file when it
  // cannot be looked at.
  FileIdentity Identity();

  // A positional write of the temporary, for a file made in parts side by
  // side, each part its own range (threads may call it at once for ranges
  // that do not overlap). It leaves Write's position, ok() and written()
  // alone: after one fails the caller must not commit the file.
  [[nodiscard]] bool WriteAt(const void* data, size_t size, uint64_t offset);
  // Cuts the temporary (or lengthens it with zeros) to size bytes.
  [[nodiscard]] bool Truncate(uint64_t size);

  // The temporary's descriptor while it is open (-1 otherwise), for a map
  // of what was written (after Identity, which hands it all to the file).
  int fd() const { return fd_; }

  const std::string& temp_path() const { return temp_path_; }
  // The temporary's name given as Temp (empty otherwise); unlike
  // temp_path(), kept after FinishAll hands the temporary over.
  const std::string& temp_name() const { return temp_name_; }
  const std::string& target_path() const { return target_path_; }

 private:
  friend bool FinishSideBySide(std::span<AtomicFile* const> files);
  friend bool CommitFiles(std::span<AtomicFile* const> files);
  friend bool FinishAll(const std::vector<AtomicFile*>& files);
  std::string target_path_;
  std::string temp_path_;
  std::string temp_suffix_;
  std::string temp_name_;  // the temporary's whole path, when given
  // Hands the buffered bytes to the file; false when that fails.
  bool FlushBuffer();
  // Flushes, syncs (when commits are durable) and closes the temporary.
  bool Finish();

  int fd_ = -1;
  // Small writes gather here (made at the first one); a write of the
  // buffer's size or more goes to the file at once.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t buffered_ = 0;
  bool ok_ = false;
  uint64_t written_ = 0;
  std::atomic<uint64_t> started_{0};  // bytes whose writes StartWriteback started
};

// Several files replaced together (an index kind's three files): every file is
// written to its temporary first; CommitAll renames them only when all are
// good. A failure before the renames keeps every old file.
[[nodiscard]] bool CommitAll(const std::vector<AtomicFile*>& files);

// The first half of CommitAll, for files whose renames the caller makes
// itself (after a marker of its own): every file is flushed, synced and
// closed under its temporary name; false, with every temporary deleted,
// when one of them fails. On success the temporaries are the caller's:
// the objects no longer delete them.
[[nodiscard]] bool FinishAll(const std::vector<AtomicFile*>& files);

// Makes new names and renames in the folder durable; false when the folder
// cannot be synced.
[[nodiscard]] bool SyncFolder(const std::string& folder);

// Creates (or empties) the file at path and writes text into it, without
// a sync: for a marker whose name alone matters (the caller syncs the
// folder). False, and no file left, when it cannot be written.
[[nodiscard]] bool CreateUnsyncedFile(const std::string& path, std::string_view text);

// Writes a whole file atomically.
[[nodiscard]] bool WriteFileAtomically(const std::string& path, std::string_view content);

// Reads a whole regular file; false when it cannot be read (a folder, a
// pipe or a device is not read).
bool ReadWholeFile(const std::string& path, std::string& out);

// Opens a regular file for reading and fills st; -1 for anything else.
// Never waits: opening a named pipe for reading would block until a writer
// came, so pipes are opened non-blocking and then refused.
int OpenRegularFile(const std::string& path, struct ::stat* st);

// Reads exactly size bytes from fd; false on an error or an early end.
bool ReadFully(int fd, void* buf, uint64_t size);

}  // namespace platform
