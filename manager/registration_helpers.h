// A helper of dictionary registration: the default EB body-dividing choice.
#pragma once

#include <cstdint>
#include <string>

// The EB body-dividing choice of a new EB book from its UTF-8 title: 0
// (divide by the book's index) for the titles known to need it, else 1
// (divide by analysing the body).
uint8_t DefaultEBFlagByTitle(const std::string& utf8Title);
