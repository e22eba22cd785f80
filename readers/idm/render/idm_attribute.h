// The value of one attribute of a tag token, as the title renderers read
// file names and targets from entry markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Finds the first occurrence of name + "=\"" in the tag (a plain, case-
// sensitive byte search, so a longer attribute name ending in `name`
// matches too) and takes the bytes up to the next double quote, reduced to
// what follows its last "/". False, value unchanged, when the key or the
// closing quote is missing.
bool GetAttribute(std::string_view tag, std::string_view name, std::string& value);
// The same value as a view of the tag; nothing where GetAttribute is false.
std::optional<std::string_view> AttributeView(std::string_view tag, std::string_view name);
