// The walk that the HTML and the plain-text renderers share: text in runs of
// ASCII bytes where it can, other text one character at a time with the
// reader's Shift-JIS answer, and escapes whole.
#pragma once

#include <cstddef>

#include "common/byte_view.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_text.h"

// Walks text to its ESC_END (or the end of the bytes, or an escape cut short
// by it), calling
//   sink.AsciiRun(ByteView run)            bytes 0x01-0x7F, each a character
//   sink.Text(const EscapeItem&, bool shiftJis)
//   sink.Escape(const EscapeItem&, EscapeTextCursor&)
// The cursor is handed to Escape so that an escape may take the one that
// follows it (a surrogate pair written as two ESC_UTF16). Returns the bytes
// walked, ESC_END included. ESC_SMALLCAPS_IN is read as `smallCaps` says.
template <typename Sink>
size_t WalkEscapeText(CDictionary& dic, ByteView text, Sink& sink, SmallCapsReading smallCaps) {
  EscapeTextCursor cursor(text, smallCaps);
  EscapeItem item;
  for (;;) {
    if (const ByteView run = cursor.TakeAsciiRun(); !run.empty()) {
      sink.AsciiRun(run);
      continue;
    }
    // Asked for every text character, as a reader may answer per part.
    const bool shiftJis = !cursor.AtEscape() && dic.IsShiftJisText();
    if (!cursor.Next(item, shiftJis)) break;
    if (item.isText) {
      sink.Text(item, shiftJis);
    } else {
      sink.Escape(item, cursor);
    }
  }
  return cursor.pos();
}

// The walk with ESC_SMALLCAPS_IN read as the book's rules say.
template <typename Sink>
size_t WalkEscapeText(CDictionary& dic, ByteView text, Sink& sink) {
  return WalkEscapeText(dic, text, sink,
                        dic.textRules.bareSmallCaps ? SmallCapsReading::kNecHdh : SmallCapsReading::kBookForms);
}
