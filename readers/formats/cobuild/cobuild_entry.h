// The COBUILD entry record and its escape text. A record is one byte range of
// the data file: a section count, heading flags, the heading groups (texts,
// star count, sound numbers), then the sections, each a flag byte and the
// groups it announces. Every text is a packed string whose length is known
// only by decoding it; the next field follows it directly.
#pragma once

#include <cstddef>
#include <string>

#include "common/byte_view.h"
#include "readers/base/escape_text.h"

namespace cobuild {

// The edition whose heading and sounds differ from the others.
inline constexpr int kEdition2006 = 2006;

// Where a record's headword begins (after the section count, the heading
// flags and the flag byte of heading group A).
inline constexpr size_t kHeadwordOffset = 3;

// The headword as entries show it: a leading "<r>" marker removed, and a
// "^" before the last character (a homograph number) made a space.
void PrepareShownHeadword(std::string& headword);

// Writes the escape text of one record to out (without the final ESC_END):
// the heading lines, then each section, every text through ConvertMarkup
// (copyMarkup: unchanged, tags included). Reads nothing outside `record`:
// a field that runs past its end reads as empty (a text cut short is
// dropped) and ends the sections. No section is begun within 20 bytes of
// `capacity`; what does not fit is cut where the writer refuses it.
void WriteEntryText(ByteView record, int edition, bool copyMarkup, size_t capacity,
                    EscapeTextWriter& out);

}  // namespace cobuild
