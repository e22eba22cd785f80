// Escape text, the intermediate text of the byte-text readers: the cursor,
// both renderers and the flattening on the bytes as they are, and GetHTML
// and GetPlainText of a scripted reader that serves them as entries, one
// after the other through the reused work buffer.
//
// Input: a flags byte (bit 0 Shift-JIS text, bit 1 an NEC HDH book, bit 2
// mark the anchor, bit 3 a book whose entries get their heading in front,
// bits 4-7 the line height / 2), then the first entry as a part, the
// heading as a part, and the second entry.
//
// (A reader that forgets its ESC_END makes GetHTML walk the whole 100 KB
// work buffer; the unit tests cover that case, the target keeps to ended
// entries so that it runs fast.)
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "readers/base/escape_html.h"
#include "readers/base/escape_plain.h"
#include "readers/base/escape_text.h"
#include "tests/fixtures/escape_text_fixture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using escape_fixture::End;
using escape_fixture::Esc;
using escape_fixture::EscData;
using escape_fixture::Newline;
using escape_fixture::ScriptedReader;

// The Genius title puts the heading in front of an entry.
constexpr const char* kGeniusTitle = "\xE3\x82\xB8\xE3\x83\xBC\xE3\x83\x8B\xE3\x82\xA2\xE3\x82\xB9";

void WalkAll(ByteView text, SmallCapsReading reading) {
  EscapeTextCursor cursor(text, reading);
  EscapeItem item;
  bool shiftJis = false;
  for (;;) {
    if (!cursor.TakeAsciiRun().empty()) continue;
    shiftJis = !shiftJis;
    if (!cursor.Next(item, shiftJis)) break;
  }
}

// A reader that checks the work buffer it is given: the base prefills it
// with an empty text, and nothing an earlier entry wrote may be left behind
// that (a reader that forgets its ESC_END would show it).
class CheckingReader : public ScriptedReader {
 public:
  using ScriptedReader::ScriptedReader;
  int TranslateText(const int32_t* start, const int32_t* end, void* scratch, char* buffer,
                    int capacity) override {
    static const std::vector<char> zeros(kEscapeTextWorkSize);
    if (capacity > 2 && std::memcmp(buffer + 2, zeros.data(), static_cast<size_t>(capacity) - 2) != 0) {
      __builtin_trap();
    }
    return ScriptedReader::TranslateText(start, end, scratch, buffer, capacity);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vr_fuzz::FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  const std::string first(input.Part());
  const std::string heading(input.Part());
  const std::string second(input.Rest());

  CheckingReader reader((flags & 8) ? kGeniusTitle : "Fuzz");
  reader.recordCalls = false;
  reader.shiftJis = flags & 1;
  reader.textRules.bareSmallCaps = flags & 2;
  reader.textRules.headingBeforeItemStart = flags & 8;
  reader.needsHeading = flags & 8;
  reader.headword = heading;
  reader.narrowTable[0xA121] = "<i>a</i>";
  reader.wideFolder = "gaiji";
  reader.mediaHtml = "<span><a href=\"s.wav\">[\xE9\x9F\xB3\xE5\xA3\xB0]</a></span>";
  const bool markAnchor = flags & 4;
  const int lineHeight = (flags >> 4) * 2;

  // The bytes as they are, in an exact-size copy.
  {
    const std::vector<uint8_t> bytes(first.begin(), first.end());
    const ByteView view(bytes.data(), bytes.size());
    escape_fixture::RenderAllForms(reader, view, markAnchor, lineHeight);
    for (SmallCapsReading reading :
         {SmallCapsReading::kBookForms, SmallCapsReading::kNecHdh, SmallCapsReading::kCodeOnly}) {
      WalkAll(view, reading);
    }
  }

  // Through the reader: the first entry, then the second in the same work
  // buffer. Each is ended by a run of ESC_END, so that the walk stops soon
  // after it even when an escape of the input takes the first one as its
  // operand; bytes after an ESC_END are what a reader wrote after its end.
  // The reader checks that it gets a clean buffer each time.
  std::string ends;
  for (int i = 0; i < 140; ++i) ends += End();
  std::string title, html;
  std::u16string plain;
  reader.entryText = first + ends;
  reader.GetHTML(1, {0, 3}, markAnchor, lineHeight, title, html);
  reader.GetPlainText(1, plain);
  reader.entryText = second + ends;
  reader.GetHTML(2, {}, false, lineHeight, title, html);
  reader.GetPlainText(2, plain);
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  auto entry = [](uint8_t flags, const std::string& first, const std::string& heading,
                  const std::string& second) {
    return std::string(1, static_cast<char>(flags)) + vr_fuzz::JoinParts({first, heading, second});
  };
  for (uint32_t i = 0; i < 4; ++i) {
    sink("synthetic-" + std::to_string(i),
         entry(static_cast<uint8_t>(0xA1 + i * 5), escape_fixture::SyntheticEntry(i, 600),
               "HW" + End(), escape_fixture::SyntheticEntry(i + 10, 300)));
  }
  // Every kind of escape once.
  const std::string all =
      Esc(ESC_KEYWORD_IN) + "k" + Esc(ESC_KEYWORD_OUT) + Newline() + Esc(ESC_INDENT, "\x00\x02") +
      Esc(ESC_BOLD_IN) + "b" + Esc(ESC_BOLD_OUT) + Esc(ESC_ITALIC_IN) + Esc(ESC_ITALIC_OUT) +
      Esc(ESC_SUP_IN) + Esc(ESC_SUP_OUT) + Esc(ESC_SUB_IN) + Esc(ESC_SUB_OUT) +
      Esc(ESC_GAIJI_NARROW, "\xA1\x21") + Esc(ESC_GAIJI_WIDE, "\xA1\x22") + Esc(ESC_LINK_IN) + "l" +
      EscData(ESC_LINK_OUT, 0, "123456") + Esc(ESC_SOUND_IN) + "s" + EscData(ESC_SOUND_OUT, 1, "s") +
      EscData(ESC_MEDIA_OUT, 2, "pic") + EscData(ESC_FONT_IN, 'g', "SimSun") + "\xC4\xE3" +
      Esc(ESC_FONT_OUT) + Esc(ESC_HTML, "\x04<hr>") + Esc(ESC_UTF16, "\x3D\xD8") +
      Esc(ESC_UTF16, "\x00\xDE") + Esc(ESC_UCS4, std::string("\x00\xF6\x01\x00", 4)) +
      Esc(ESC_ANCHOR) + "a" + Esc(ESC_ANCHOR_END) + Esc(ESC_SMALLCAPS_IN, "W\\#C!'#E") +
      Esc(ESC_SMALLCAPS_OUT) + "sc" + Esc(ESC_SMALLCAPS_IN, "W\\#C!'#S") + Esc(ESC_SMALLCAPS_OUT) +
      Esc(ESC_SMALLCAPS_IN, "Vd.....d...") + Esc(ESC_SMALLCAPS_IN) + "x" + Esc(ESC_SMALLCAPS_OUT) +
      "\x82\xA0<&>\"" + End();
  sink("every-escape", entry(0x2D, all, "H" + End(), all));
  sink("every-escape-hdh", entry(0x2A, all, std::string(3000, 'h'), all.substr(0, 100)));

  // 30 KB of "<b " in HTML escapes, then 10,000 keyword ends: the bold
  // balance was counted over the whole page at every end.
  std::string bold;
  for (int i = 0; i < 120; ++i) {
    std::string piece;
    for (int k = 0; k < 85; ++k) piece += "<b ";
    bold += Esc(ESC_HTML, std::string(1, static_cast<char>(piece.size())) + piece);
  }
  for (int i = 0; i < 10000; ++i) bold += Esc(ESC_KEYWORD_OUT);
  sink("keyword-ends", entry(0x01, bold + End(), "", "x" + End()));

  // Sound ends without an open link, then deeply nested links: each end
  // searched the whole page.
  std::string sounds;
  const std::string out = EscData(ESC_SOUND_OUT, 1, "s");
  for (int i = 0; i < 8000; ++i) sounds += "w" + out;
  for (int i = 0; i < 5000; ++i) sounds += Esc(ESC_SOUND_IN);
  for (int i = 0; i < 5000; ++i) sounds += "l" + out;
  sink("sound-ends", entry(0x01, sounds + End(), "", "x" + End()));

  // Bytes written after an entry's end, then an entry without its end:
  // the second showed what the first left.
  sink("stale-bytes", entry(0x01, "x" + End() + "written after the end" + End(), "", "ab"));
}
