/*
 * Turns one entry record into escape text in a single pass from front to back. EntryWriter takes
 * its fields through one RecordReader whose position only moves forward, so a field that is not
 * shown must still be read or dropped, or the ones after it are misread. Run reads the whole
 * heading before writing it, because the texts are stored in another order than they are shown,
 * then reads and writes one section at a time. The heading's sound numbers and the carried text
 * outlive the heading and are used by the sections too.
 */
#include "readers/formats/cobuild/cobuild_entry.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "readers/formats/cobuild/cobuild_markup.h"
#include "readers/formats/cobuild/cobuild_packed_text.h"

namespace cobuild {
namespace {

// Reads the fields of one record in order. Bytes past the end of the record
// read as 0 and texts there as empty, so a damaged record parses to fewer
// fields, never further.
class RecordReader {
 public:
  explicit RecordReader(ByteView record) : r_(record) {}

  bool AtEnd() const { return pos_ >= r_.size(); }
  // The subtraction needs pos_ to stay at or below the record's size, or it would wrap to a huge
  // number. Byte and Skip stop at the end, and Text relies on the decoder to report no more bytes
  // than it was given.
  bool Has(size_t n) const { return r_.size() - pos_ >= n; }

  uint8_t Byte() { return pos_ < r_.size() ? r_.data()[pos_++] : 0; }
  void Skip(size_t n) { pos_ += std::min(n, r_.size() - pos_); }

  // The next text into out; a text that the record cuts short is empty.
  void Text(std::string& out) {
    const PackedTextResult got = DecodePackedText(*r_.From(pos_), out);
    // The bytes of a text that is cut short are used up as well, so they are not read again as
    // later fields.
    pos_ += got.bytes;
    if (!got.complete) out.clear();
  }
  std::string Text() {
    std::string s;
    Text(s);
    return s;
  }
  // A text that only has to be stepped over.
  void Drop() { Text(scratch_); }

 private:
  ByteView r_;
  size_t pos_ = 0;
  std::string scratch_;
};

// " " + text, or nothing when the field is absent.
std::string Spaced(bool present, const std::string& text) {
  // The flag decides, not the text: a field that is present but empty gives a single space, which
  // the emptiness checks in WriteHeading and WriteSection count as content.
  return present ? " " + text : std::string();
}

// The explicit lengths are needed because the sequences begin with a zero byte, at which a view
// made from the bare literal would end. The last byte is the level.
constexpr std::string_view kIndentLevel3("\0\x06\0\x03", 4);
constexpr std::string_view kIndentLevel0("\0\x06\0\x00", 4);
constexpr std::string_view kGraphicNote = "[Graphic Data (not supported)]";
constexpr std::string_view kRemovedFromBody = "<m.n2>";
// Room kept free behind the last section begun.
constexpr size_t kSectionHeadroom = 20;
constexpr size_t kMaxStars = 5;

struct Heading {
  std::string headword;
  std::string text08, text20, text80;  // each with a leading space
  std::string line10;
  std::string textB01;  // with a leading space
  std::string textB02, textB08;
  std::string stars;
  std::vector<uint32_t> sounds;
};

struct Section {
  bool graphic = false;
  std::string label, keyword, note, body, lead, relation;
  std::vector<std::string> italicItems, plainItems;
};

class EntryWriter {
 public:
  // A capacity of 20 or less makes the section limit 0, so the heading is tried but no section is
  // begun.
  EntryWriter(ByteView record, int edition, bool copyMarkup, size_t capacity, EscapeTextWriter& out)
      : in_(record),
        edition_(edition),
        copyMarkup_(copyMarkup),
        sectionLimit_(capacity > kSectionHeadroom ? capacity - kSectionHeadroom : 0),
        out_(out) {}

  void Run() {
    const uint8_t sectionCount = in_.Byte();
    ReadHeading();
    WriteHeading();
    // The limit is checked only between sections, so one that has begun may run past it. A count
    // of 200 with two sections present ends after the second, at the record's end.
    for (unsigned i = 0; i < sectionCount && !in_.AtEnd() && out_.size() < sectionLimit_; ++i) {
      Section s;
      ReadSection(s);
      WriteSection(s);
    }
  }

 private:
  void Convert(const std::string& text, bool withSounds = false) {
    ConvertMarkup(text, withSounds ? &h_.sounds : nullptr, copyMarkup_, out_);
  }

  void ReadHeading() {
    const uint8_t flags = in_.Byte();
    uint8_t a = 0;
    std::string a01, a02, a08, a10, a20, a80;
    if (flags & 0x01) {
      a = in_.Byte();
      // Heading group A: its texts in this bit order.
      const std::pair<uint8_t, std::string*> texts[] = {
          {0x01, &a01}, {0x02, &a02}, {0x08, &a08}, {0x20, &a20}, {0x80, &a80}, {0x10, &a10}};
      // Bits 0x04 and 0x40 have no text here. With a = 0x13 the texts read are a01, a02, a10.
      for (const auto& [bit, text] : texts) {
        if (a & bit) in_.Text(*text);
      }
    }
    uint8_t b = 0;
    std::string b01, b10Dropped;
    uint8_t starCount = 0;
    if (flags & 0x02) {
      b = in_.Byte();
      const std::pair<uint8_t, std::string*> texts[] = {{0x01, &b01},
                                                        {0x02, &h_.textB02},
                                                        {0x04, &carried_},
                                                        {0x08, &h_.textB08},
                                                        {0x10, &b10Dropped}};
      for (const auto& [bit, text] : texts) {
        if (b & bit) in_.Text(*text);
      }
      if (b & 0x20) starCount = in_.Byte();
    }
    if (flags & 0x80) {
      in_.Skip(1);  // not interpreted
      // 24-bit sound numbers, each followed by a marker byte; 0x80 means
      // another one follows.
      uint8_t marker = 0x80;
      // Has(4) keeps a group whose last marker still announces another number from adding one made
      // of missing bytes.
      while (marker == 0x80 && in_.Has(4)) {
        // Least significant byte first: 03 02 01 gives 0x010203.
        uint32_t number = in_.Byte();
        number |= uint32_t{in_.Byte()} << 8;
        number |= uint32_t{in_.Byte()} << 16;
        marker = in_.Byte();
        h_.sounds.push_back(number);
      }
    }

    // The marker and homograph sign are handled before a02 is put in front, since the "<r>" is
    // looked for only at the very start.
    h_.headword = a01;
    PrepareShownHeadword(h_.headword);
    // Text a02 has two uses. With a10 "x" and a02 "to" it ends the extra line as "xto"; without
    // a10 it goes before the headword, as in "to go".
    if (a & 0x10) {
      h_.line10 = a10;
      if (a & 0x02) h_.line10 += a02;
    } else if (a & 0x02) {
      h_.headword = a02 + " " + h_.headword;
    }
    h_.text08 = Spaced(a & 0x08, a08);
    h_.text20 = Spaced(a & 0x20, a20);
    h_.text80 = Spaced(a & 0x80, a80);
    h_.textB01 = Spaced(b & 0x01, b01);
    // A count of 7 gives five stars. A count of 0 still leaves the space, which is written.
    if (b & 0x20) h_.stars = " " + std::string(std::min<size_t>(starCount, kMaxStars), '*');
  }

  void WriteIndented(const std::string& text) {
    out_.Raw(kIndentLevel3);
    Convert(text);
    out_.Raw(kIndentLevel0);
    out_.Newline();
  }

  void WriteHeading() {
    const bool is2006 = edition_ == kEdition2006;
    // Without a headword, texts 80 and 20 and the stars are not written either, nor is text B01
    // outside the 2006 edition.
    if (!h_.headword.empty()) {
      out_.Escape(ESC_KEYWORD_IN);
      Convert(h_.headword);
      out_.Escape(ESC_KEYWORD_OUT);
      if (!h_.text80.empty()) Convert(h_.text80, is2006);
      if (!h_.text20.empty()) Convert(h_.text20);
      if (!is2006 && !h_.textB01.empty()) Convert(h_.textB01);
      if (!h_.stars.empty()) Convert(h_.stars);
      out_.Newline();
    }
    // A carried text equal to the headword is not written and gets no spaces, but stays in
    // carried_ for the sections.
    if (!carried_.empty() && carried_ != h_.headword) {
      // The spaces stay with the text: later sections compare it with them.
      carried_.insert(0, "   ");
      Convert(carried_);
      out_.Newline();
    }
    if (!h_.line10.empty()) {
      Convert("   " + h_.line10, true);
      out_.Newline();
    }
    if (!h_.text08.empty()) {
      Convert(h_.text08);
      out_.Newline();
    }
    if (!h_.textB08.empty()) WriteIndented(h_.textB08);
    if (!h_.textB02.empty()) WriteIndented(h_.textB02);
    if (is2006 && !h_.textB01.empty()) {
      out_.Newline();
      Convert(h_.textB01, true);
      out_.Newline();
    }
    out_.Newline();
  }

  // The groups follow in the order of the tests below. Flags 0x04, 0x08 and 0x20 announce nothing
  // and are ignored.
  void ReadSection(Section& s) {
    const uint8_t flags = in_.Byte();
    if (flags & 0x01) {
      const uint8_t f = in_.Byte();
      std::string t01, t02, t08, t10, t20;
      const std::pair<uint8_t, std::string*> texts[] = {
          {0x01, &t01}, {0x02, &t02}, {0x08, &t08}, {0x10, &t10}, {0x20, &t20}};
      for (const auto& [bit, text] : texts) {
        if (f & bit) in_.Text(*text);
      }
      // One text is dropped however many of these three bits are set.
      if (f & (0x04 | 0x40 | 0x80)) in_.Drop();
      s.keyword = Spaced(f & 0x01, t01) + Spaced(f & 0x02, t02);
      s.note = t10;
      s.body = t08 + Spaced(f & 0x20, t20);
    }
    if (flags & 0x02) {
      uint8_t f = in_.Byte();
      std::string t01, t02, t08Dropped, t10;
      // Kept apart because the mask below may clear these bits in f before the body is put
      // together.
      const bool has01 = f & 0x01, has02 = f & 0x02, has10 = f & 0x10;
      if (has01) in_.Text(t01);
      if (has02) in_.Text(t02);
      if (f & 0x04) in_.Text(carried_);  // replaces the carried text from here on
      if (f & 0x08) in_.Text(t08Dropped);
      if (has10) in_.Text(t10);
      if (f & 0x20) {
        const uint8_t mask = in_.Byte();
        in_.Text(s.label);
        // The mask decides what still follows. With f = 0xA0, a mask of 0x00 ends the group here,
        // while 0xFF leaves 0xA0, so a second label replaces the first and one more text is
        // dropped.
        f &= mask;
      }
      if (f & 0x80) in_.Text(s.label);
      // Bits whose texts were already read count too: f = 0x01 alone reads t01 and then drops one
      // text.
      if (f != 0) in_.Drop();
      // Text t01 goes before the body of group 1, t02 and t10 after it: "zero", then "one two",
      // then "three four".
      if (has01) s.body = t01 + " " + s.body;
      for (const auto& [present, text] : {std::pair{has02, &t02}, std::pair{has10, &t10}}) {
        if (!present) continue;
        if (!s.body.empty()) s.body += ' ';
        s.body += *text;
      }
    }
    if (flags & 0x10) {
      const uint8_t f = in_.Byte();
      std::string text;
      if (f & 0x01) in_.Text(s.lead);
      // The counted runs: 0x02 and 0x10 give italic lines, 0x04 the lead
      // (the last one wins), 0x08 plain lines.
      for (const int bit : {0x02, 0x04, 0x08, 0x10}) {
        if (!(f & bit)) continue;
        const unsigned count = in_.Byte();
        for (unsigned n = 0; n < count; ++n) {
          // A count larger than the texts left still runs to its end, at most 255 rounds, each
          // reading an empty text. Bit 0x02 skips those, while 0x08 and 0x10 add a line for each.
          in_.Text(text);
          switch (bit) {
            case 0x02:
              if (!text.empty()) s.italicItems.push_back("  * " + text);
              break;
            case 0x04:
              s.lead = text;
              break;
            case 0x08:
              s.plainItems.push_back("   " + text);
              break;
            default:
              s.italicItems.push_back(text);  // empty ones too
              break;
          }
        }
      }
      if (f & 0x40) s.plainItems.push_back(in_.Text());
      if (f & (0x20 | 0x80)) in_.Drop();
    }
    if (flags & 0x40) {
      const uint8_t f = in_.Byte();
      std::string t01, t02;
      if (f & 0x01) in_.Text(t01);
      if (f & 0x02) in_.Text(t02);
      // The space is added only when an opposite follows: "=same !=opposite", but "=a" alone.
      if (f & 0x01) s.relation = "=" + t01 + ((f & 0x02) ? " " : "");
      if (f & 0x02) s.relation += "!=" + t02;
    }
    if (flags & 0x80) {
      in_.Skip(5);  // graphic reference, not interpreted
      s.graphic = true;
    }
  }

  void WriteSection(Section& s) {
    if (s.graphic) {
      Convert(std::string(kGraphicNote));
      out_.Newline();
      out_.Newline();
    }
    // Only the bare "@" comes here; "@x" is an ordinary label.
    if (s.label == "@") {
      Convert(s.label);
      out_.Escape(ESC_KEYWORD_IN);
      Convert(s.keyword, true);
      out_.Escape(ESC_KEYWORD_OUT);
      Convert(s.note, true);
      // The keyword has one leading space, and a carried text written in the heading has three, so
      // "run" in both places is written again. A section's own carried text " w" does equal the
      // keyword " w" and is left out.
      if (carried_ != s.keyword) Convert(carried_);
      out_.Newline();
    } else if (!s.label.empty()) {
      s.label += "  ";
      // Without a note or keyword the label runs on into the next line.
      const bool ownLine = !s.note.empty() || !s.keyword.empty();
      // Label "1", note "NOTE" and keyword " k1 k2" give "1  NOTE k1 k2". A section without a
      // label shows neither note nor keyword.
      s.label += s.note;
      s.label += s.keyword;
      Convert(s.label, true);
      if (ownLine) out_.Newline();
    }
    out_.Raw(kIndentLevel3);
    if (!s.lead.empty()) {
      Convert(s.lead);
      out_.Newline();
    }
    for (const std::string& item : s.italicItems) {
      out_.Escape(ESC_ITALIC_IN);
      Convert(item);
      out_.Newline();
      out_.Escape(ESC_ITALIC_OUT);
    }
    if (!s.body.empty()) {
      // Only the first marker goes; when markup is copied, a later one stays in the output.
      if (const size_t at = s.body.find(kRemovedFromBody); at != std::string::npos) {
        s.body.erase(at, kRemovedFromBody.size());
      }
      Convert(s.body);
      out_.Newline();
    }
    if (!s.relation.empty()) {
      Convert(s.relation);
      out_.Newline();
    }
    for (const std::string& item : s.plainItems) {
      Convert(item);
      out_.Newline();
    }
    out_.Newline();
    out_.Raw(kIndentLevel0);
  }

  RecordReader in_;
  int edition_;
  bool copyMarkup_;
  size_t sectionLimit_;
  EscapeTextWriter& out_;
  Heading h_;
  // The heading's carried text (group B, bit 0x04); a section's group 2
  // text of bit 0x04 replaces it for that section and the ones after it.
  std::string carried_;
};

}  // namespace

void PrepareShownHeadword(std::string& headword) {
  if (headword.starts_with("<r>")) headword.erase(0, 3);
  // The size check keeps the index from wrapping on headwords of fewer than two characters, so "^"
  // alone stays, while "ab^c" becomes "ab c".
  if (headword.size() >= 2 && headword[headword.size() - 2] == '^') {
    headword[headword.size() - 2] = ' ';
  }
}

void WriteEntryText(ByteView record, int edition, bool copyMarkup, size_t capacity,
                    EscapeTextWriter& out) {
  EntryWriter(record, edition, copyMarkup, capacity, out).Run();
}

}  // namespace cobuild
