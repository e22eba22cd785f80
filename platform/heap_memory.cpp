#include "platform/heap_memory.h"

#include <malloc.h>

#include <mutex>

namespace platform {

void ReturnFreedMemoryPromptly() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Setting either one also keeps the library from raising them later.
    (void)mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
  });
}

void ReleaseFreeMemory() { (void)malloc_trim(0); }

}  // namespace platform
