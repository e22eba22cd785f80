/*
 * Gives a file's bytes through one pointer and size, whether they lie in a map or in a heap copy.
 * The opening paths drop the old contents first and record the new ones only once they are
 * obtained, so a failure leaves the object closed. A non-null copy_ marks the heap case, and Close
 * relies on it to pick the right release.
 */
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
    // Moving the pointer leaves the heap block where it is, so the data_ taken over next still
    // points into it.
    copy_ = std::move(other.copy_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    identity_ = std::exchange(other.identity_, FileIdentity{});
  }
  return *this;
}

bool MappedFile::Open(const std::string& path) {
  Close();
  File file;
  // The open refused anything but a regular file; what it saw of the file
  // is what a look now would give.
  if (!file.OpenExact(path) || file.SizeWhenOpened() < 0) return false;
  // The descriptor closes with `file`; the map keeps the file alive.
  return MapOf(file.fd(), file.identity());
}

bool MappedFile::Open(const std::string& path, size_t copyUpTo) {
  Close();
  File file;
  if (!file.OpenExact(path) || file.SizeWhenOpened() < 0) return false;
  const size_t size = static_cast<size_t>(file.SizeWhenOpened());
  if (size > 0 && size <= copyUpTo) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    if (file.ReadExactAt(0, bytes.get(), size)) {
      copy_ = std::move(bytes);
      data_ = copy_.get();
      size_ = size;
      open_ = true;
      identity_ = file.identity();
      return true;
    }
  }
  // After a short read copy_ is still empty, so Close will treat the result as a map.
  return MapOf(file.fd(), file.identity());
}

bool MappedFile::Map(int fd, const FileIdentity& file) {
  Close();
  if (!file.exists()) return false;
  return MapOf(fd, file);
}

bool MappedFile::MapOf(int fd, const FileIdentity& file) {
  const size_t size = static_cast<size_t>(file.size);
  // mmap refuses a length of zero, so an empty file is open with data_ null.
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const uint8_t*>(p);
  }
  size_ = size;
  open_ = true;
  identity_ = file;
  return true;
}

void MappedFile::Close() {
  if (copy_) {
    copy_.reset();
  } else if (data_) {
    ::munmap(const_cast<uint8_t*>(data_), size_);
  }
  data_ = nullptr;
  size_ = 0;
  open_ = false;
  identity_ = FileIdentity{};
}

}  // namespace platform
