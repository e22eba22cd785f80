// The walk that the HTML and the plain-text renderers share: text in runs
// (up to the next escape, or of ASCII bytes), other text one character at a
// time with the reader's Shift-JIS answer, and escapes whole.
#pragma once

#include <cstddef>

#include "common/byte_view.h"
#include "readers/base/dictionary_base.h"
#include "readers/base/escape_text.h"

// A sink of the walk below may instead take the text up to the next escape whole:
//   sink.TextRun(ByteView run, bool shiftJis)
// with the same reading as Next would give it character by character (no
// pair reaches over the run's end, as a trail byte is never 0x00). It gets
// no run under font code 'g' or 'b', whose pairs go item by item.
template <typename Sink>
concept TakesTextRuns = requires(Sink& sink, ByteView run) { sink.TextRun(run, true); };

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
    if constexpr (TakesTextRuns<Sink>) {
      if (cursor.fontCode() != 'g' && cursor.fontCode() != 'b') {
        if (const ByteView run = cursor.TakeTextRun(); !run.empty()) {
          // Asked for every run, as a reader may answer per part.
          sink.TextRun(run, dic.IsShiftJisText());
          continue;
        }
      }
    }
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
