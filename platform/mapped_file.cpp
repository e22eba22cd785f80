#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <utility>

#include "platform/file.h"

namespace platform {

MappedFile::~MappedFile() { Close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Close();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    device_ = other.device_;
    inode_ = other.inode_;
    mtimeNs_ = other.mtimeNs_;
  }
  return *this;
}

bool MappedFile::Open(const std::string& path) {
  Close();
  File file;
  struct ::stat st;
  if (!file.OpenExact(path, &st)) return false;
  // The descriptor closes with `file`; the map keeps the file alive.
  return Map(file.fd(), st);
}

bool MappedFile::Map(int fd, const struct ::stat& st) {
  Close();
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return false;
  const size_t size = static_cast<size_t>(st.st_size);
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const uint8_t*>(p);
  }
  size_ = size;
  open_ = true;
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  mtimeNs_ = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void MappedFile::Close() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
  device_ = inode_ = 0;
  mtimeNs_ = 0;
}

}  // namespace platform
