// Memory for the big scratch arrays of an index build (the key lists and
// the I/O buffers of the merge).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Large blocks come straight from the system in huge pages where it offers
// them: a fresh array of tens of megabytes otherwise costs thousands of page
// faults, which take as long as the merge itself. Small blocks use operator
// new.
void* AllocateIndexScratch(size_t bytes);
void FreeIndexScratch(void* p, size_t bytes);

template <typename T>
struct IndexScratchAllocator {
  using value_type = T;
  IndexScratchAllocator() = default;
  template <typename U>
  IndexScratchAllocator(const IndexScratchAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateIndexScratch(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { FreeIndexScratch(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const IndexScratchAllocator<U>&) const { return true; }
};
template <typename T>
using IndexScratchVector = std::vector<T, IndexScratchAllocator<T>>;

// A fixed block of scratch bytes, not cleared (an I/O buffer).
class IndexScratchBuffer {
 public:
  explicit IndexScratchBuffer(size_t bytes)
      : data_(static_cast<uint8_t*>(AllocateIndexScratch(bytes))), size_(bytes) {}
  ~IndexScratchBuffer() { FreeIndexScratch(data_, size_); }
  IndexScratchBuffer(const IndexScratchBuffer&) = delete;
  IndexScratchBuffer& operator=(const IndexScratchBuffer&) = delete;
  uint8_t* data() const { return data_; }

 private:
  uint8_t* data_;
  size_t size_;
};
