// Links between Roboword dictionaries name their target by the number in its
// file header; this finds that dictionary in the registry.
#pragma once

#include <cstdint>
#include <optional>

#include "dictionary/dictionary_registry.h"

// Implemented by the Roboword reader, so that a link between Roboword
// dictionaries can find its target among the registered dictionaries.
class RobowordLinkTarget {
 public:
  // The number from the dictionary file's header that links name it by.
  virtual uint32_t GetRobowordNumber() const = 0;

 protected:
  virtual ~RobowordLinkTarget() = default;
};

// Reads a hexadecimal number the way "%x" does: leading white space, an
// optional 0x or 0X, then hex digits up to the first other character; a
// value too large for 32 bits saturates. Nothing when no digit can be read.
std::optional<uint32_t> ScanRobowordHex(const char* text);

// The registered Roboword dictionary whose number equals the hexadecimal
// number in `numberText` (read as "%x" reads: leading white space, optional
// 0x/0X, hex digits); stores its id through `dictionaryId`. Null (and nothing
// stored) when no number can be read or none matches.
CVRDictionary* FindRobowordDictionary(const DictionaryRegistry& registry, const char* numberText,
                                      uint32_t* dictionaryId);
CVRDictionary* FindRobowordDictionary(const char* numberText, uint32_t* dictionaryId);
