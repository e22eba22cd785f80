/*
 * Gathers appended bytes in a memory buffer of up to 1 MiB and passes them to a temporary file in
 * large sequential writes. Create comes first, then the Append calls, then Finish, which writes
 * the tail that ReadAt would otherwise miss. A failed write clears ok_, and Append and Finish then
 * refuse until Create succeeds again.
 */
#include "platform/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {

std::function<bool(uint64_t)> g_scratch_write_fault;

namespace {
std::atomic<uint64_t> g_scratch_writes{0};
constexpr size_t kBufferSize = size_t(1) << 20;
}  // namespace

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScratchFile::Create(const std::string& folder) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    std::string path = folder + "/scratch.XXXXXX";
    // mkostemp fills in the X's in place, so unlink gets the real name.
    fd_ = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd_ >= 0) ::unlink(path.c_str());
  }
  ok_ = fd_ >= 0;
  size_ = 0;
  buffer_.clear();
  if (ok_) buffer_.reserve(kBufferSize);
  return ok_;
}

bool ScratchFile::WriteOut(const uint8_t* data, size_t n) {
  // The index is shared by all instances and advances only while a hook is set.
  if (g_scratch_write_fault && g_scratch_write_fault(g_scratch_writes.fetch_add(1))) return ok_ = false;
  while (n > 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return ok_ = false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ScratchFile::Append(const void* data, size_t n) {
  if (!ok_) return false;
  size_ += n;
  // The subtraction cannot wrap, as the buffer never exceeds kBufferSize: with 1,048,570 bytes
  // held, 6 more fit and 7 force a write.
  if (n > kBufferSize - buffer_.size()) {
    if (!buffer_.empty() && !WriteOut(buffer_.data(), buffer_.size())) return false;
    buffer_.clear();
    if (n >= kBufferSize) return WriteOut(static_cast<const uint8_t*>(data), n);
  }
  const auto* p = static_cast<const uint8_t*>(data);
  buffer_.insert(buffer_.end(), p, p + n);
  return true;
}

bool ScratchFile::Finish() {
  if (!ok_) return false;
  if (!buffer_.empty() && !WriteOut(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  return true;
}

size_t ScratchFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  if (fd_ < 0) return 0;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < n) {
    // A read may return fewer bytes than asked, so each pass resumes at offset + done.
    const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

}  // namespace platform
