#include "platform/mapped_file.h"

#include <sys/mman.h>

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
  // The open refused anything but a regular file; what it saw of the file
  // is what a look now would give.
  if (!file.OpenExact(path) || file.SizeWhenOpened() < 0) return false;
  const size_t size = static_cast<size_t>(file.SizeWhenOpened());
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd(), 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const uint8_t*>(p);
  }
  // The descriptor closes with `file`; the map keeps the file alive.
  size_ = size;
  open_ = true;
  device_ = file.device();
  inode_ = file.inode();
  mtimeNs_ = file.mtimeNs();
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
