// Counting what a text's encoding cannot decode: the sign that a file was
// read in the wrong encoding. Defined beside the decoders (encoding.cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/encoding.h"

// The characters of the text that the encoding cannot decode (Shift-JIS:
// broken pairs and undefined codes; code page 1252: its five undefined
// bytes; UTF-8: each malformed sequence), which a conversion turns into a
// default or replacement character. A text in the wrong encoding usually
// has some.
size_t CountUndecodable(std::string_view text, TextEncoding encoding);
