#include "platform/heap_memory.h"

#include <malloc.h>

#include <mutex>

namespace platform {

void ReturnFreedMemoryPromptly() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Set, they are no longer moved by the library: blocks from 32 MiB up
    // (its highest threshold) are mapped apart; the heap tops are trimmed.
    (void)mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
  });
}

void ReleaseFreeMemory() { (void)malloc_trim(0); }

}  // namespace platform
