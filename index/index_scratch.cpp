#include "index/index_scratch.h"

#include <sys/mman.h>

#include <new>

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// Below this a block is not worth a mapping of its own.
constexpr size_t kScratchMapMinimum = kHugePage;
size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* AllocateIndexScratch(size_t bytes) {
  if (bytes < kScratchMapMinimum) return ::operator new(bytes);
  const size_t size = MappedSize(bytes);
  // Map one huge page more than needed and cut the ends off, so that the
  // block starts on a huge-page boundary.
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeIndexScratch(void* p, size_t bytes) {
  if (!p) return;
  if (bytes < kScratchMapMinimum) {
    ::operator delete(p);
    return;
  }
  ::munmap(p, MappedSize(bytes));
}
