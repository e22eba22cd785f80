// Scratch space on disk for work that does not fit in memory (the sorted
// runs of a full-text index build): a file without a name in a chosen
// folder, written front to back and then read back at any position. It has
// no name from the start, so nothing is left behind however the process
// ends, and the disk space returns when the object goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Test hook: when set, called before each write of any ScratchFile with the
// number of such writes done so far; returning true makes that write fail.
extern std::function<bool(uint64_t write_index)> g_scratch_write_fault;

class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Creates the file in folder (which must exist). False when it cannot.
  bool Create(const std::string& folder);
  // Appends bytes (gathered in a buffer of its own). False once any write
  // has failed; later bytes are dropped.
  bool Append(const void* data, size_t n);
  // Writes out what is buffered; call before reading. False on a failure.
  bool Finish();
  bool ok() const { return ok_; }
  // Bytes appended so far.
  uint64_t size() const { return size_; }

  // Reads up to n bytes at offset of what Finish wrote; the bytes read.
  size_t ReadAt(uint64_t offset, void* buffer, size_t n) const;

 private:
  bool WriteOut(const uint8_t* data, size_t n);

  int fd_ = -1;
  bool ok_ = false;
  uint64_t size_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace platform
