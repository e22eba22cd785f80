// How the process's heap hands back to the system what long work freed.
#pragma once

namespace platform {

// From the first call on, free space of more than a megabyte at the top of
// any thread's heap goes back to the system at once. By default the C
// library raises that threshold as large blocks are freed (to 64 MiB), so
// work that takes and frees hundreds of megabytes on helper threads, as an
// index run does, leaves each thread's heap holding tens of megabytes that
// no one uses, and more with every run. Blocks below 32 MiB still come
// from the heaps (as the library's raised threshold puts them), so the
// work costs what it did; larger ones have mappings of their own. Later
// calls change nothing.
void ReturnFreedMemoryPromptly();

// Hands the free pages of every thread's heap back to the system.
void ReleaseFreeMemory();

}  // namespace platform
