// How the process's heap hands back to the system what long work freed.
#pragma once

namespace platform {

// From the first call on, freed blocks of 128 KiB or more and free space
// above a megabyte at the top of any thread's heap go back to the system
// at once. By default the C library raises both thresholds as large blocks
// are freed (up to 32 and 64 MiB), so work that takes and frees hundreds of
// megabytes on helper threads, as an index run does, leaves each thread's
// heap holding tens of megabytes that no one uses, and more with every
// run. Later calls change nothing.
void ReturnFreedMemoryPromptly();

// Hands the free pages of every thread's heap back to the system.
void ReleaseFreeMemory();

}  // namespace platform
