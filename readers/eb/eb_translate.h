// The EB text translator: the book's JIS text and 1F control codes to the
// reader base's escape text, by the book's family (BookTypeCode) and its
// quirks, and the entry boundaries in the raw text. One part of CEBXA,
// which owns it and which it reads through (the stream, the index
// directory, the external-character codes and the kept item ids).
#pragma once

#include <cstddef>
#include <cstdint>

#include "readers/base/escape_text.h"

class CEBXA;

class EbTranslator {
 public:
  explicit EbTranslator(CEBXA& book) : book_(book) {}
  EbTranslator(const EbTranslator&) = delete;
  EbTranslator& operator=(const EbTranslator&) = delete;

  // Translates the raw text from start up to end (at most 204800 bytes)
  // into escape text; 2, or 0 when no area of the book holds the start.
  int TranslateText(const int32_t start[2], const int32_t end[2], char* buffer, int capacity);
  // The escape text of the heading at the position (at most 2048 bytes of
  // text and ESC_END).
  void GetHeadword(const int32_t position[2], char* buffer, size_t capacity);
  bool FindEntryStart(const int32_t position[2], int32_t outPosition[2]);
  bool FindNextEntry(const int32_t position[2], int32_t outPosition[2]);

  // Writes the escape text of one external character the readers' layout
  // gives a fixed meaning; false when the code has none.
  bool ReplaceReadersGaiji(EscapeTextWriter& out, uint8_t high, uint8_t low);
  // Writes the character at p (left bytes remain) and gives the bytes it
  // took; 0 when its data run past the text. entryText: the rules of entry
  // text (the sound mark, the readers' layout), else those of headings.
  size_t TranslateCharacter(EscapeTextWriter& out, const uint8_t* p, size_t left, bool narrow, bool entryText);

 private:
  // Translates the heading in raw[0, length) into out, up to the code that
  // ends it; false when the bytes ended first.
  bool TranslateHeading(const uint8_t* raw, size_t length, EscapeTextWriter& out);

  CEBXA& book_;
};
