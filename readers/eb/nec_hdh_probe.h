// The NEC HDH book: one particular EB book whose data lie in 22 member
// files in fixed folders of the book folder.
#pragma once

#include <span>

// The 22 member files, relative to the book folder, in the book's order.
std::span<const char* const> NecHdhMemberPaths();

// True when every one of the 22 member files exists under the folder (each
// name found in any letter case); false at the first missing one.
bool DetectNecHDH(const char* folder);
