// The irregular English word forms that ship beside the program
// (res/001.dat): records "<w>BASE</w><v>FORM</v><v>FORM</v>..." in plain
// bytes, stored scrambled: byte i is XORed with (kIrregularFormsKeyStart + i)
// mod 256. Scrambling and de-scrambling are the same operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint8_t kIrregularFormsKeyStart = 0xA7;

inline void ScrambleIrregularForms(char* data, size_t size) {
  uint8_t key = kIrregularFormsKeyStart;
  for (size_t i = 0; i < size; ++i, ++key) data[i] = static_cast<char>(data[i] ^ key);
}

// Adds the records of de-scrambled text: every irregular form maps to the
// base forms given for it, in text order. Bytes outside the tags are
// skipped; a closing tag without its opening tag counts as plain bytes.
void ParseIrregularForms(std::string_view text, std::map<std::string, std::vector<std::string>>& forms);
