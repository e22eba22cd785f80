// Large work buffers (hundreds of megabytes filled once, then written at
// random, as the full-text build's gram records) backed by large pages
// where the system has them.
#pragma once

#include <cstddef>

namespace platform {

// Asks the system to back the whole large pages (2 MiB) inside
// [data, data + bytes) with large pages: filling the buffer then takes one
// page fault per 2 MiB instead of one per 4 KiB, and random writes into it
// miss the address translation far less. Call it before the memory is first
// written. A hint only: where the system keeps no large pages for a process
// (or the range holds none whole) nothing changes.
void AdviseLargePages(void* data, size_t bytes);

}  // namespace platform
