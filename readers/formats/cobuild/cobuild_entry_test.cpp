#include "readers/formats/cobuild/cobuild_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fixtures/escape_text_fixture.h"

namespace {

namespace fx = fixtures::cobuild;
using escape_fixture::Esc;
using fx::Text;

const std::string kKwIn = Esc(ESC_KEYWORD_IN), kKwOut = Esc(ESC_KEYWORD_OUT);
const std::string kNl = escape_fixture::Newline();
// Indent levels 3 and 0, high byte first.
const std::string kInd3 = Esc(ESC_INDENT, std::string("\0\x03", 2));
const std::string kInd0 = Esc(ESC_INDENT, std::string("\0\0", 2));
const std::string kItIn = Esc(ESC_ITALIC_IN), kItOut = Esc(ESC_ITALIC_OUT);
const std::string kBoldIn = Esc(ESC_BOLD_IN), kBoldOut = Esc(ESC_BOLD_OUT);
std::string Sound(uint32_t n) { return fx::SoundEscapes(n); }

// The escape text of a record (without its final ESC_END).
std::string Write(const std::string& record, int edition = 0, bool copy = false,
                  size_t capacity = 100000) {
  std::vector<char> buffer(capacity);
  EscapeTextWriter out(buffer.data(), buffer.size());
  cobuild::WriteEntryText(ByteView(record), edition, copy, capacity, out);
  return std::string(buffer.data(), out.size());
}
std::string Write(const fx::Record& r, int edition = 0, bool copy = false) {
  return Write(fx::BuildRecord(r), edition, copy);
}

std::string Heading(const std::string& headword) { return kKwIn + headword + kKwOut + kNl + kNl; }
// A section with nothing but a body.
std::string BodyOut(const std::string& body) { return kInd3 + body + kNl + kNl + kInd0; }

TEST(CobuildEntry, HeadwordLine) {
  struct Case {
    std::string headword;
    std::string shown;
  } cases[] = {
      {"go", "go"}, {"<r>abc", "abc"}, {"ab^c", "ab c"}, {"a^bc", "a^bc"},
      {"a", "a"},   {"^", "^"},
      // Elsewhere a "<r>" is a tag like any other, dropped.
      {"x<r>y", "xy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(fx::HeadwordRecord(c.headword)), Heading(c.shown)) << c.headword;
  }
  // An empty headword writes no headword line.
  EXPECT_EQ(Write(fx::HeadwordRecord("")), kNl);
}

TEST(CobuildEntry, HeadingGroups) {
  fx::Record r = fx::HeadwordRecord("go");
  r.a->flags |= 0x02;
  r.a->texts[0x02] = "to";
  EXPECT_EQ(Write(r), Heading("to go"));

  r.a->flags |= 0x10;
  r.a->texts[0x10] = "x";
  EXPECT_EQ(Write(r), kKwIn + "go" + kKwOut + kNl + "   xto" + kNl + kNl);

  // Texts 08, 20, 80 (each after a space), the star mark; bits without data
  // are ignored.
  fx::Record s = fx::HeadwordRecord("run");
  s.extraHeadingFlags = 0x7C;
  s.a->flags |= 0x04 | 0x08 | 0x20 | 0x40 | 0x80;
  s.a->texts[0x08] = "verb";
  s.a->texts[0x20] = "runs";
  s.a->texts[0x80] = "ran";
  s.b = fx::GroupB{0x01 | 0x20 | 0x40 | 0x80, {{0x01, "B1"}}, 7};
  EXPECT_EQ(Write(s), kKwIn + "run" + kKwOut + " ran runs B1 *****" + kNl + " verb" + kNl + kNl);
  s.b->stars = 0;
  EXPECT_EQ(Write(s), kKwIn + "run" + kKwOut + " ran runs B1 " + kNl + " verb" + kNl + kNl);

  // Group B: 08 and 02 indented, 10 dropped.
  fx::Record t = fx::HeadwordRecord("go");
  t.b = fx::GroupB{0x02 | 0x08 | 0x10, {{0x02, "two"}, {0x08, "eight"}, {0x10, "ten"}}};
  EXPECT_EQ(Write(t), kKwIn + "go" + kKwOut + kNl + kInd3 + "eight" + kInd0 + kNl + kInd3 +
                          "two" + kInd0 + kNl + kNl);
}

TEST(CobuildEntry, Edition2006MovesTextB01ToItsOwnLineWithSounds) {
  fx::Record r = fx::HeadwordRecord("go");
  r.b = fx::GroupB{0x01, {{0x01, "<za.>x"}}};
  r.sounds = fx::SoundGroup{{0x42}};
  EXPECT_EQ(Write(r, 0), kKwIn + "go" + kKwOut + " x" + kNl + kNl);
  EXPECT_EQ(Write(r, 2006), kKwIn + "go" + kKwOut + kNl + kNl + " " + Sound(0x42) + "x" + kNl + kNl);
  // Text 80 carries sounds in 2006 only.
  fx::Record s = fx::HeadwordRecord("go");
  s.a->flags |= 0x80;
  s.a->texts[0x80] = "<za.>";
  s.sounds = fx::SoundGroup{{7}};
  EXPECT_EQ(Write(s, 0), kKwIn + "go" + kKwOut + " " + kNl + kNl);
  EXPECT_EQ(Write(s, 2006), kKwIn + "go" + kKwOut + " " + Sound(7) + kNl + kNl);
}

TEST(CobuildEntry, SoundGroupEndsAtItsMarker) {
  // Three numbers (markers 0x80, 0x80, 0x05): 13 bytes, then the sections.
  fx::Record r = fx::HeadwordRecord("go", {fx::BodySection("b")});
  r.a->flags |= 0x10;
  r.a->texts[0x10] = "<zc.>";
  r.sounds = fx::SoundGroup{{0x010203, 0x040506, 0x070809}, 0, 0x05};
  const std::string bytes = fx::BuildRecord(r);
  EXPECT_EQ(bytes.size(), 3 + fx::PackText("go").size() + fx::PackText("<zc.>").size() + 13 +
                              2 + fx::PackText("b").size());
  EXPECT_EQ(Write(bytes), kKwIn + "go" + kKwOut + kNl + "   " + Sound(0x070809) + kNl + kNl +
                              BodyOut("b"));
}

TEST(CobuildEntry, CarriedText) {
  // Equal to the headword: not written.
  fx::Record same = fx::HeadwordRecord("ran");
  same.b = fx::GroupB{0x04, {{0x04, "ran"}}};
  EXPECT_EQ(Write(same), Heading("ran"));

  // Written with three spaces, which it keeps: an "@" section whose
  // keyword is " run" still writes it.
  fx::Record r = fx::HeadwordRecord("ran");
  r.b = fx::GroupB{0x04, {{0x04, "run"}}};
  fx::Section at;
  at.g1 = fx::Group1{0x01, {{0x01, "run"}}};
  at.g2 = fx::Group2{0x80, {}, 0xFF, {}, Text("@")};
  r.sections.push_back(at);
  const std::string section =
      "@" + kKwIn + " run" + kKwOut + "   run" + kNl + kInd3 + kNl + kInd0;
  EXPECT_EQ(Write(r), kKwIn + "ran" + kKwOut + kNl + "   run" + kNl + kNl + section);

  // A section's own carried text replaces it from that section on.
  fx::Record s = fx::HeadwordRecord("ran");
  fx::Section first;
  first.g2 = fx::Group2{0x04 | 0x80, {{0x04, " w"}}, 0xFF, {}, Text("@")};
  first.g1 = fx::Group1{0x01, {{0x01, "w"}}};
  s.sections = {first, at};
  EXPECT_EQ(Write(s), Heading("ran") + "@" + kKwIn + " w" + kKwOut + kNl + kInd3 + kNl + kInd0 +
                          "@" + kKwIn + " run" + kKwOut + " w" + kNl + kInd3 + kNl + kInd0);
}

TEST(CobuildEntry, SectionLabels) {
  struct Case {
    fx::Section section;
    std::string expected;
  };
  fx::Section plain;
  plain.g2 = fx::Group2{0x20, {}, 0x00, Text("1"), {}};
  fx::Section withNote = plain;
  withNote.g1 = fx::Group1{0x01 | 0x02 | 0x10, {{0x01, "k1"}, {0x02, "k2"}, {0x10, "NOTE"}}};
  fx::Section atX;
  atX.g2 = fx::Group2{0x80, {}, 0xFF, {}, Text("@x")};
  atX.g1 = fx::Group1{0x01, {{0x01, "k"}}};
  fx::Section noLabel;
  noLabel.g1 = fx::Group1{0x01 | 0x10, {{0x01, "k"}, {0x10, "N"}}};
  const Case cases[] = {
      // A label alone runs on into the next line.
      {plain, "1  " + kInd3 + kNl + kInd0},
      {withNote, "1  NOTE k1 k2" + kNl + kInd3 + kNl + kInd0},
      {atX, "@x   k" + kNl + kInd3 + kNl + kInd0},
      // Without a label, keyword and note are not written.
      {noLabel, kInd3 + kNl + kInd0},
  };
  for (const Case& c : cases) {
    fx::Record r = fx::HeadwordRecord("w", {c.section});
    EXPECT_EQ(Write(r), Heading("w") + c.expected);
  }
}

TEST(CobuildEntry, SectionBodyLeadListsAndRelations) {
  fx::Section s;
  s.g1 = fx::Group1{0x08 | 0x20, {{0x08, "one"}, {0x20, "two"}}};
  s.g2 = fx::Group2{0x01 | 0x02 | 0x08 | 0x10, {{0x01, "zero"}, {0x02, "three"}, {0x08, "hidden"},
                                                 {0x10, "four"}}};
  s.g3 = fx::Group3{0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x40,
                    "lead",
                    {Text("i1"), Text(""), Text("i2")},
                    {Text("lead2"), Text("lead3")},
                    {Text("p1")},
                    {Text("")},
                    Text("p40"),
                    {}};
  s.g4 = fx::Group4{0x03, {{0x01, "same"}, {0x02, "opposite"}}};
  fx::Record r = fx::HeadwordRecord("w", {s});
  // Group 2's flags stay set after its texts, so one more text is dropped.
  EXPECT_EQ(Write(r), Heading("w") + kInd3 + "lead3" + kNl + kItIn + "  * i1" + kNl + kItOut +
                          kItIn + "  * i2" + kNl + kItOut + kItIn + kNl + kItOut +
                          "zero one two three four" + kNl + "=same !=opposite" + kNl + "   p1" +
                          kNl + "p40" + kNl + kNl + kInd0);

  fx::Section rel;
  rel.g4 = fx::Group4{0x02 | 0x0C, {{0x02, "b"}}};
  EXPECT_EQ(Write(fx::HeadwordRecord("w", {rel})), Heading("w") + kInd3 + "!=b" + kNl + kNl + kInd0);
  rel.g4 = fx::Group4{0x01, {{0x01, "a"}}};
  EXPECT_EQ(Write(fx::HeadwordRecord("w", {rel})), Heading("w") + kInd3 + "=a" + kNl + kNl + kInd0);
}

TEST(CobuildEntry, DroppedTextsKeepTheFieldsAligned) {
  // Group 1 with 0x04/0x40/0x80, group 3 with 0x20/0x80: one dropped text each.
  for (const uint8_t bit : {0x04, 0x40, 0x80}) {
    fx::Section s = fx::BodySection("body");
    s.g1->flags |= bit;
    EXPECT_EQ(Write(fx::HeadwordRecord("w", {s, fx::BodySection("next")})),
              Heading("w") + BodyOut("body") + BodyOut("next"))
        << int{bit};
  }
  for (const uint8_t bit : {0x20, 0x80}) {
    fx::Section s = fx::BodySection("body");
    s.g3 = fx::Group3{bit};
    EXPECT_EQ(Write(fx::HeadwordRecord("w", {s, fx::BodySection("next")})),
              Heading("w") + BodyOut("body") + BodyOut("next"))
        << int{bit};
  }
  // Group 2 masked with its own byte: 0xA0 with 0x00 reads no second label
  // and drops nothing; with 0xFF it reads the second label and drops one
  // more text (0x20 is still set).
  fx::Section masked;
  masked.g2 = fx::Group2{0xA0, {}, 0x00, Text("L20"), Text("L80")};
  EXPECT_EQ(Write(fx::HeadwordRecord("w", {masked, fx::BodySection("next")})),
            Heading("w") + "L20  " + kInd3 + kNl + kInd0 + BodyOut("next"));
  masked.g2->mask = 0xFF;
  EXPECT_EQ(Write(fx::HeadwordRecord("w", {masked, fx::BodySection("next")})),
            Heading("w") + "L80  " + kInd3 + kNl + kInd0 + BodyOut("next"));
  // Section flag bits without data, and a graphic reference before the label.
  fx::Section g = fx::BodySection("body");
  g.extraFlags = 0x2C;
  g.graphic = "12345";
  g.g2 = fx::Group2{0x20, {}, 0x00, Text("1"), {}};
  EXPECT_EQ(Write(fx::HeadwordRecord("w", {g, fx::BodySection("next")})),
            Heading("w") + "[Graphic Data (not supported)]" + kNl + kNl + "1  " +
                BodyOut("body") + BodyOut("next"));
}

TEST(CobuildEntry, BodyLosesOnlyTheFirstMarker) {
  fx::Record r = fx::HeadwordRecord("w", {fx::BodySection("<m.n2>x<m.n2>")});
  EXPECT_EQ(Write(r, 0, true), Heading("w") + BodyOut("x<m.n2>"));
}

TEST(CobuildEntry, MarkupConvertedOrCopied) {
  fx::Record r = fx::HeadwordRecord("w", {fx::BodySection("<e.fat> chance")});
  EXPECT_EQ(Write(r), Heading("w") + BodyOut(kBoldIn + "fat" + kBoldOut + " chance"));
  EXPECT_EQ(Write(r, 0, true), Heading("w") + BodyOut("<e.fat> chance"));
}

TEST(CobuildEntry, SectionCountAndRecordEndLimitTheSections) {
  fx::Record r = fx::HeadwordRecord("w", {fx::BodySection("a"), fx::BodySection("b")});
  r.sectionCount = 1;
  EXPECT_EQ(Write(r), Heading("w") + BodyOut("a"));
  r.sectionCount = 200;
  EXPECT_EQ(Write(r), Heading("w") + BodyOut("a") + BodyOut("b"));
  // Padding after the last section counts as further (empty) sections only
  // while the count allows.
  r.sectionCount = 3;
  EXPECT_EQ(Write(fx::BuildRecord(r) + std::string(1, '\0')),
            Heading("w") + BodyOut("a") + BodyOut("b") + kInd3 + kNl + kInd0);
}

TEST(CobuildEntry, EveryCutOfARecordStaysInsideIt) {
  for (const std::string& full : fx::SampleRecords()) {
    for (size_t cut = 0; cut <= full.size(); ++cut) {
      // An exact copy, so that the sanitizer sees any read past the end.
      std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<long>(cut));
      std::vector<char> buffer(4096);
      EscapeTextWriter out(buffer.data(), buffer.size());
      cobuild::WriteEntryText(ByteView(bytes.data(), bytes.size()), 2006, false, buffer.size(), out);
      EXPECT_FALSE(out.overflowed());
    }
  }
  // A record cut inside its headword has none.
  const std::string go = fx::BuildRecord(fx::HeadwordRecord("go"));
  EXPECT_EQ(Write(go.substr(0, go.size() - 1)), kNl);
}

TEST(CobuildEntry, HugeCountsAndUnendedSoundGroups) {
  // Counts of 255 texts that are not there, a sound group without its last
  // marker: parsing ends at the record's end.
  std::string r = fx::BuildRecord(fx::HeadwordRecord("w"));
  r[0] = static_cast<char>(255);
  r += std::string("\x12\xFF\x1E", 3);  // section: group 2, 3; all flags
  EXPECT_NE(Write(r).find(kKwIn + "w" + kKwOut), std::string::npos);
  fx::Record s = fx::HeadwordRecord("w");
  s.sounds = fx::SoundGroup{{1, 2}, 0, 0x80};  // the last marker says "more"
  EXPECT_EQ(Write(s), Heading("w"));
}

TEST(CobuildEntry, OutputStopsBeforeTheCapacity) {
  std::vector<fx::Section> sections(50, fx::BodySection(std::string(100, 'x')));
  const std::string record = fx::BuildRecord(fx::HeadwordRecord("w", sections));
  for (const size_t capacity : {0u, 1u, 2u, 10u, 21u, 40u, 500u, 1000u, 3000u}) {
    std::vector<char> buffer(capacity + 1, '\x55');
    EscapeTextWriter out(buffer.data(), capacity);
    cobuild::WriteEntryText(ByteView(record), 0, false, capacity, out);
    const size_t used = out.Finish();
    EXPECT_LE(used, capacity);
    EXPECT_EQ(buffer[capacity], '\x55') << capacity;  // nothing written past it
    if (capacity >= 2) {
      EXPECT_EQ(std::string(buffer.data() + used - 2, 2), std::string("\0\x01", 2));
    }
  }
}

}  // namespace
