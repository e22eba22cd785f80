// How the manager's path column fits a long path into its width: it keeps
// the names where the path parts from the other rows' paths (which tell two
// books of one title apart) and gives up the names before them first.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The text to show of `path` (UTF-8) in `width`, as `measure` measures
// texts: the whole path when it fits; else "…/" and the path from the name
// that starts at `keepFrom`, with as many of the names before it as fit;
// when even that does not fit, that text all the same (the caller cuts it
// at its end).
std::string ElidePathKeeping(std::string_view path, size_t keepFrom, int width,
                             const std::function<int(std::string_view)>& measure);
