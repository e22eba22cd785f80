#include "readers/formats/cobuild/cobuild_markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fixtures/cobuild_fixture.h"
#include "tests/fixtures/escape_text_fixture.h"

namespace {

using cobuild::ConvertMarkup;
using escape_fixture::Esc;
using fixtures::cobuild::SoundEscapes;

const std::string kBoldIn = Esc(ESC_BOLD_IN), kBoldOut = Esc(ESC_BOLD_OUT);
const std::string kItalicIn = Esc(ESC_ITALIC_IN), kItalicOut = Esc(ESC_ITALIC_OUT);
std::string Sound(uint32_t n) { return SoundEscapes(n); }

std::string Convert(const std::string& text, const std::vector<uint32_t>* sounds = nullptr,
                    bool copy = false, size_t capacity = 4096) {
  std::vector<char> buffer(capacity);
  EscapeTextWriter out(buffer.data(), buffer.size());
  ConvertMarkup(text, sounds, copy, out);
  return std::string(buffer.data(), out.size());
}

TEST(CobuildMarkup, TagRules) {
  const std::vector<uint32_t> sounds = {0x11, 0x222, 0x030303};
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      // Bold and italic spans end at their ">".
      {"<e.word>", kBoldIn + "word" + kBoldOut},
      {"<g.word>", kItalicIn + "word" + kItalicOut},
      {"<f.a><A>b>", kBoldIn + "a" + kBoldOut + kBoldIn + "b" + kBoldOut},
      {"<x.a> <b.b> <B>c>", kBoldIn + "a" + kBoldOut + " " + kBoldIn + "b" + kBoldOut + " " +
                                kBoldIn + "c" + kBoldOut},
      // An "o" tag is plain text inside a style, and the style goes on after it.
      {"<e.one <o.two> three>",
       kBoldIn + "one " + kBoldOut + "two" + kBoldIn + " three" + kBoldOut},
      {"<g.one <o.two> three>",
       kItalicIn + "one " + kItalicOut + "two" + kItalicIn + " three" + kItalicOut},
      // A second "o" after the first closed does not end the style; its ">" does.
      {"<e.a<o.b>c<o.d>e>f", kBoldIn + "a" + kBoldOut + "b" + kBoldIn + "c" + "d" + kBoldOut + "e" + "f"},
      {"<o.x>", "x"},
      // Parenthesised italics, without doubling parentheses already there.
      {"(<c.word>)", "(" + kItalicIn + "word" + kItalicOut + ")"},
      {"a <c.word> b", "a " + kItalicIn + "(word)" + kItalicOut + " b"},
      {"<O.word>", kItalicIn + "(word)" + kItalicOut},
      {"<c.word", kItalicIn + "(word" + kItalicOut},
      // Lists: items after a "b" item are joined with ", ".
      {"<lb.<li.one><li.two>>", "one, two"},
      {"<li.one>", ", one"},
      // Tags named "." show as text; "<.!" goes with its content.
      {"<e.a <.word> b>", kBoldIn + "a <word> b" + kBoldOut},
      {"<.!hidden>x", "x"},
      {"<.word", "<word"},
      // Tags that drop their content.
      {"<q.hidden>x", "x"},
      {"<p.a <e.b> c>x", "x"},
      {"<p.a <e.b", ""},
      {"<m.hidden>x<n.hidden>y", "xy"},
      {"<S.hidden>x", "x"},
      {"<Sx>y", "[?]y"},
      {"<k.unknown>x", "x"},
      {"<k>>x", "x"},
      {"</end>x", "x"},
      // Tags that drop only themselves.
      {"<i.text>", "text"},
      {"<u.text>", "text"},
      {"<v.text>", "text"},
      {"<inferior>x", "x"},
      {"<DW.xy", "xy"},
      {"<Eabcx", "x"},
      {"<h.>", "-"},
      {"a>b", "ab"},
      // Sound tags: letter "a" is the first table entry; strength words go.
      {"<zc.WEAK>", Sound(0x030303)},
      {"<za.STRONG>", Sound(0x11)},
      {"<za.>x", Sound(0x11) + "x"},
      {"<Bb.<w.WEAK>x", Sound(0x222) + "x"},
      {"<Ab.<w.STRONG>x", Sound(0x222) + "x"},
      {"<Bb.x", Sound(0x222) + "x"},
      // A letter that picks no entry writes nothing.
      {"<zd.>x", "x"},
      {"<z .>x", "x"},
      // Texts cut inside a tag: look-aheads stay in the text.
      {"<", ""},
      {"<z", ""},
      {"<e", kBoldIn},
      {"<e.unclosed", kBoldIn + "unclosed"},
      {"<c", kItalicIn + "(" + kItalicOut},
      {"x<B", "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert(c.text, &sounds), c.expected) << c.text;
  }
}

TEST(CobuildMarkup, WithoutSoundTableSoundTagsWriteNothing) {
  EXPECT_EQ(Convert("<zc.WEAK>x"), "x");
  EXPECT_EQ(Convert("<Ba.<w.WEAK>x"), "x");
}

TEST(CobuildMarkup, CopyMarkupKeepsTheTextAsItIs) {
  const std::string text = "<e.chance> <b.of> <zc.WEAK> (<c.x>)";
  EXPECT_EQ(Convert(text, nullptr, true), text);
}

TEST(CobuildMarkup, StylesDoNotCarryOverBetweenCalls) {
  std::vector<char> buffer(256);
  EscapeTextWriter out(buffer.data(), buffer.size());
  ConvertMarkup("<e.open", nullptr, false, out);
  ConvertMarkup("x>y", nullptr, false, out);  // this ">" closes nothing
  EXPECT_EQ(std::string(buffer.data(), out.size()), kBoldIn + "open" + "xy");
}

TEST(CobuildMarkup, OutputIsCutAtTheCapacity) {
  // Capacity 8: 6 bytes for text, 2 kept for the end.
  std::vector<char> buffer(8);
  EscapeTextWriter out(buffer.data(), buffer.size());
  ConvertMarkup("<e.abcdefgh> and more text", nullptr, false, out);
  EXPECT_TRUE(out.overflowed());
  EXPECT_LE(out.size(), 6u);
  EXPECT_EQ(out.Finish(), out.size() + 2);
}

}  // namespace
