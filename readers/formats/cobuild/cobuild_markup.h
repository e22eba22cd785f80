// COBUILD markup: the decoded texts of an entry carry the publisher's tags as
// plain characters ("<" and a one-character name, usually "." and content,
// then ">"; tags nest). ConvertMarkup renders a few as bold or italic spans,
// sound references, punctuation or marks, and drops the others with or
// without their content.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "readers/base/escape_text.h"

namespace cobuild {

// Sound reference escapes: ESC_SOUND_OUT with this kind and a 4-byte sound
// number, least significant byte first.
inline constexpr uint8_t kSoundKind = 0x1E;

// Writes the escape text of one decoded text to out. `sounds` is the entry's
// sound table (a sound tag's letter "a" picks the first entry); without one,
// sound tags write nothing. With copyMarkup the text goes out unchanged,
// tags included, for the keyword collection that looks for them. Every
// style a text opens is its own: nothing carries over between calls. Output
// that does not fit is cut where the writer refuses it.
void ConvertMarkup(std::string_view text, const std::vector<uint32_t>* sounds, bool copyMarkup,
                   EscapeTextWriter& out);

}  // namespace cobuild
