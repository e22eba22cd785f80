/*
 * Tests the byte-code expanders, the choice of substitution table, and the readers of entries,
 * bodies and media keys. The expander tests feed opcodes straight through an identity table, while
 * the reader tests store texts through the fixture's synthetic table and set the global hook so
 * that the code under test maps them back. Records are built by hand, with lengths that may
 * disagree with the data behind them. Whoever sets the hook must clear it again, since it outranks
 * the table file for whatever runs next in the process.
 */
#include "readers/formats/roboword/roboword_support_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures/le_bytes.h"
#include "tests/fixtures/roboword_fixture.h"
#include "tests/fixtures/temp_dir.h"
#include "tests/support/settings_sandbox.h"

namespace {

namespace rw = fixtures::roboword;

// Runs one expander with the identity table, so the values in a test are the opcodes themselves.
// The output has one byte beyond the capacity, zero at the start, and a nonzero value there
// afterwards fails the test.
std::string Expand(const std::vector<uint8_t>& values, bool key = false, size_t capacity = 1023) {
  const RobowordTable identity = IdentityRobowordTable();
  std::vector<uint8_t> out(capacity + 1, 0);
  const size_t n = key ? ExpandRobowordKeyText(identity, ByteView(values.data(), values.size()), out.data(), capacity)
                       : ExpandRobowordText(identity, ByteView(values.data(), values.size()), out.data(), capacity);
  EXPECT_EQ(out[capacity], 0) << "wrote past its capacity";
  return std::string(reinterpret_cast<const char*>(out.data()), n);
}

// Builds the string from numbers because a plain literal would end at its first zero byte.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Two expected texts, because opcodes 2 and 28 write a byte in a text and nothing in a key.
struct ExpandCase {
  std::vector<uint8_t> in;
  std::string text;  // ExpandRobowordText
  std::string key;   // ExpandRobowordKeyText
};

// Opcodes 9 to 14 add -3 to +3 to the last byte: 'A' (0x41) with 9 gives 0x3E, and 0xFE with 14
// wraps to 0x01. Opcodes 15 to 18 take a count and then a distance: after "ab", 15 with 4 and 2
// copies "ab" and then writes two zeros, since the copy does not see its own output. Opcode 16
// shortens the distance by one, so distance 0 becomes -1 and reads past the old end.
TEST(RobowordExpandTest, EveryOpcodeOfBothExpanders) {
  // Must be built by length: a string made from a literal that begins with a zero byte would be
  // empty.
  const std::string z(1, '\0');
  const ExpandCase cases[] = {
      {{0}, z, z},
      {{1}, "\x1B", "\x1B"},
      {{2}, "\x1C", ""},
      {{3}, "", ""},
      {{4, 2}, "\x02", "\x02"},
      {{'A', 5}, "AA", "AA"},
      {{'A', 6}, "AAA", "AAA"},
      {{'A', 7}, "AAAA", "AAAA"},
      {{'A', 'B', 8}, "ABA", "ABA"},
      {{'A', 9}, "A>", "A>"},
      {{'A', 10}, "A?", "A?"},
      {{'A', 11}, "A@", "A@"},
      {{'A', 12}, "AB", "AB"},
      {{'A', 13}, "AC", "AC"},
      {{'A', 14}, "AD", "AD"},
      {{0, 11}, z + "\xFF", z + "\xFF"},        // wraps below 0
      {{0xFE, 14}, "\xFE\x01", "\xFE\x01"},     // and above 255
      {{'a', 'b', 'c', 15, 3, 3}, "abcabc", "abcabc"},
      {{'a', 'b', 'c', 16, 2, 3}, "abcbc", "abcbc"},   // from D - 1
      {{'a', 'b', 'c', 17, 1, 3}, "abcc", "abcc"},     // from D - 2
      {{'a', 'b', 'c', 18, 0, 1}, "abcc", "abcc"},     // N + 1
      {{'a', 'b', 15, 4, 2}, "abab" + z + z, "abab" + z + z},  // a block move: past the old end reads 0
      {{19}, "[13]", "[13]"},
      {{20, 21, 22}, "eay", "eay"},
      {{23, 24, 25, 26}, "\x81\xA2\xC1\xD3", "\x81\xA2\xC1\xD3"},
      {{'x', 27}, "xx", "xx"},
      {{28}, "\r", ""},
      {{'x', 29, 3}, "xxxx", "xxxx"},
      {{'x', 29, 0, 'y'}, "xy", "xy"},
      {{30, 200, 255}, "\x1E\xC8\xFF", "\x1E\xC8\xFF"},
      // Look-backs before the start read 0.
      {{5}, z, z},
      {{8}, z, z},
      {{'a', 8}, "a" + z, "a" + z},
      {{9}, "\xFD", "\xFD"},
      {{15, 3, 5}, z + z + z, z + z + z},
      {{'a', 16, 2, 0}, "a" + z + z, "a" + z + z},  // D - 1 below 0: past the end
      // A missing operand ends the expansion.
      {{'a', 4}, "a", "a"},
      {{'a', 15, 3}, "a", "a"},
      {{'a', 18}, "a", "a"},
      {{'a', 29}, "a", "a"},
  };
  for (const ExpandCase& c : cases) {
    std::string in;
    for (uint8_t b : c.in) in += std::to_string(b) + " ";
    EXPECT_EQ(Expand(c.in), c.text) << in;
    EXPECT_EQ(Expand(c.in, true), c.key) << in;
  }
}

TEST(RobowordExpandTest, OutputStopsAtItsCapacity) {
  // Each round gives 255 repeats, a 255-byte copy and the four characters of opcode 19, 514 bytes
  // in all. Capacity 7 therefore ends inside the first repeat, and 1023 inside the copy of the
  // second round, so both a fill and a copy have to be cut.
  std::vector<uint8_t> hostile = {'a'};
  for (int i = 0; i < 50; ++i) hostile.insert(hostile.end(), {29, 255, 15, 255, 1, 19});
  for (size_t capacity : {0u, 1u, 7u, 1023u}) {
    EXPECT_EQ(Expand(hostile, false, capacity).size(), capacity);
    EXPECT_EQ(Expand(hostile, true, capacity).size(), capacity);
  }
  // A run of values that stand for themselves, longer than the room.
  const std::vector<uint8_t> plain(100, 'p');
  // Plain values go through an inner loop of their own, which needs its own capacity test; at 99
  // the run is just one byte too long.
  for (size_t capacity : {1u, 7u, 99u}) {
    EXPECT_EQ(Expand(plain, false, capacity), std::string(capacity, 'p'));
    EXPECT_EQ(Expand(plain, true, capacity), std::string(capacity, 'p'));
  }
}

TEST(RobowordExpandTest, SubstitutionFromTheHookElseTheFileElseIdentity) {
  // The table file is read once per data folder: each state has a sandbox
  // (and so a data folder) of its own.
  const std::string table = "data/quillmarsh/transforms/roboword-substitution.bin";
  std::string reversed;
  // Byte b of the file holds 255 - b, so input 0 maps to 255 and 200 to 55, which the identity
  // could not give.
  for (int b = 255; b >= 0; --b) reversed += static_cast<char>(b);
  {
    test_support::SettingsSandbox none;
    EXPECT_EQ(RobowordSubstitutionTable(), IdentityRobowordTable());
  }
  {
    test_support::SettingsSandbox good;
    good.dir().Write(table, reversed);
    EXPECT_EQ(RobowordSubstitutionTable()[0], 255);
    EXPECT_EQ(RobowordSubstitutionTable()[200], 55);
    // The table file is still in place here, so this shows that the hook comes first.
    g_roboword_substitution = rw::SyntheticSubstitution;
    EXPECT_EQ(RobowordSubstitutionTable()[7], rw::SyntheticSubstitution(7));
    // Without this the next block would get the hook's table and never reach the file check.
    g_roboword_substitution = nullptr;
  }
  {
    test_support::SettingsSandbox wrong;
    wrong.dir().Write(table, reversed + "x");  // not 256 bytes: not a table
    EXPECT_EQ(RobowordSubstitutionTable(), IdentityRobowordTable());
  }
}

// The fixture's compressor, written apart from the expander, gives back every
// text through the synthetic table; its sample uses every opcode.
TEST(RobowordExpandTest, FixtureTextsRoundTripThroughTheSyntheticTable) {
  RobowordTable table;
  // Calls the mapping directly and leaves the global hook alone, so there is nothing to restore.
  for (int b = 0; b < 256; ++b) table[b] = rw::SyntheticSubstitution(static_cast<uint8_t>(b));
  // Passed on to the Compress calls below, so the opcode check at the end is not limited to the
  // sample dictionary.
  rw::CompressStats stats = rw::BuildDictionary(rw::SampleDictionary()).stats;
  std::vector<std::string> texts;
  for (const rw::Entry& e : rw::SampleDictionary().entries) texts.push_back(e.body);
  texts.push_back(rw::GeneratedDictionary(1, 1500).entries[0].body);
  // Holds the bytes that have opcodes of their own (0, 0x1B, 0x1C, 0x0D, 0x81 and so on), low
  // values such as 5 and 29 that need the literal opcode 4, and runs and repeats for the fill and
  // copy opcodes.
  texts.push_back(Bytes({'a', 'b', 0, 0, 0x1B, 0x1C, 0x0D, 5, 29, 0xFE, 0xFF, 0x81, 0xA2, 0xC1, 0xD3}) +
                  "[13]yyyyyyyyyy abcdefg abcdefg");
  for (const std::string& text : texts) {
    const std::string stored = rw::Compress(text, false, &stats);
    // The 16 spare bytes let an expansion that is too long show in n instead of being cut to the
    // right length.
    std::vector<uint8_t> out(text.size() + 16, 0);
    const size_t n = ExpandRobowordText(table, ByteView(stored), out.data(), out.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), text);
  }
  // A key can hold 0x1C and 0x0D only as literals after opcode 4, as opcodes 2 and 28 write
  // nothing there.
  const std::string key = Bytes({'K', 0x1C, 0x0D, 0x1B, 'Y'});
  const std::string stored = rw::Compress(key, true, &stats);
  std::vector<uint8_t> out(64, 0);
  const size_t n = ExpandRobowordKeyText(table, ByteView(stored), out.data(), out.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), n), key);

  for (size_t v = 0; v < stats.opcodes.size(); ++v) EXPECT_GT(stats.opcodes[v], 0u) << "opcode " << v;
  EXPECT_GT(stats.overlappingCopies, 0u);
}

// One file of entries written by hand, read back through platform::File.
class RobowordEntryTest : public testing::Test {
 protected:
  // The hook is global, so each test sets it before it asks for the table, and TearDown clears it
  // for the tests that expect the file or the identity.
  void SetUp() override { g_roboword_substitution = rw::SyntheticSubstitution; }
  void TearDown() override { g_roboword_substitution = nullptr; }

  platform::File Write(const std::string& bytes) {
    return platform::File(dir_.Write("entries.dic", bytes));
  }
  // Lengths go to bytes 2 to 4 and the body position to bytes 20 to 23, the places
  // ReadRobowordEntry takes them from; the other bytes stay 0.
  static std::string Header(uint8_t l1, uint8_t l2, uint8_t l3, uint32_t body) {
    std::string h(28, '\0');
    h[2] = static_cast<char>(l1);
    h[3] = static_cast<char>(l2);
    h[4] = static_cast<char>(l3);
    // Lowest byte first: 77 is stored as 4D 00 00 00.
    for (int i = 0; i < 4; ++i) h[20 + i] = static_cast<char>(body >> (8 * i));
    return h;
  }
  // The head comes to 1 + 4 + 4 + 8 = 17 bytes. Both lengths are passed apart from the data so
  // that a test can claim more than it stores.
  static std::string BodyRecord(uint32_t c, uint32_t x, const std::string& compressed) {
    std::string s(1, '\0');
    fixtures::PutU32(s, c);
    fixtures::PutU32(s, x);
    s.append(8, '\0');
    return s + compressed;
  }

  fixtures::ScopedTempDir dir_{"rw_entry"};
};

TEST_F(RobowordEntryTest, PartsHeadingAndCuts) {
  const std::string word = rw::Compress("word"), shown = rw::Compress("Shown"), last = rw::Compress("last");
  std::string file = Header(0, 0, 0, 77);                                   // at 0: no parts
  // Starts at 28 because the entry before it is a header with no parts.
  file += Header(0, static_cast<uint8_t>(shown.size()), 0, 5) + shown;      // at 28: part 2 only
  const size_t third = file.size();
  file += Header(static_cast<uint8_t>(word.size()), static_cast<uint8_t>(shown.size()),
                 static_cast<uint8_t>(last.size()), 9) + word + shown + last;
  const size_t cut = file.size();
  // Claims 200 bytes with one left in the file. The reader accepts a short read as long as the
  // header is whole, so part 1 still expands and part 2 stays empty.
  file += Header(static_cast<uint8_t>(word.size()), 200, 0, 1) + word + "x";  // part 2 runs past the end
  const platform::File f = Write(file);
  const RobowordTable table = RobowordSubstitutionTable();

  // One object serves all the reads, so a text left over from the entry before would show up.
  CRWHeadWord e;
  ASSERT_TRUE(ReadRobowordEntry(e, f, 0, table));
  EXPECT_EQ(e.bodyPosition, 77u);
  EXPECT_EQ(e.Heading(), "");
  ASSERT_TRUE(ReadRobowordEntry(e, f, 28, table));
  EXPECT_EQ(e.displayHeading, "Shown");
  EXPECT_EQ(e.indexWord, "");
  ASSERT_TRUE(ReadRobowordEntry(e, f, third, table));
  EXPECT_EQ(e.indexWord, "word");
  EXPECT_EQ(e.fallbackHeading, "last");
  EXPECT_EQ(e.Heading(), "Shown");
  ASSERT_TRUE(ReadRobowordEntry(e, f, cut, table));
  EXPECT_EQ(e.indexWord, "word");
  EXPECT_EQ(e.displayHeading, "");
  EXPECT_EQ(e.bodyPosition, 1u);
  // A header that is not all there reads as nothing.
  EXPECT_FALSE(ReadRobowordEntry(e, f, file.size() - 10, table));
  // Only 10 of the 28 header bytes were there. The fields are cleared before the read, so the
  // earlier position 1 and "word" are gone.
  EXPECT_EQ(e.bodyPosition, 0u);
  EXPECT_EQ(e.indexWord, "");
  EXPECT_FALSE(ReadRobowordEntry(e, f, uint64_t{1} << 40, table));
  // The index word alone: the other parts stay empty.
  ASSERT_TRUE(ReadRobowordEntry(e, f, third, table, RobowordParts::kIndexWord));
  EXPECT_EQ(e.indexWord, "word");
  EXPECT_EQ(e.displayHeading, "");
  EXPECT_EQ(e.fallbackHeading, "");
  EXPECT_EQ(e.bodyPosition, 9u);
  // The heading alone: the parts after the first one that gives it stay empty.
  ASSERT_TRUE(ReadRobowordEntry(e, f, third, table, RobowordParts::kHeading));
  EXPECT_EQ(e.displayHeading, "Shown");
  EXPECT_EQ(e.indexWord, "");
  EXPECT_EQ(e.fallbackHeading, "");
  // Part 2 cannot be read here, so the reader goes on to part 1, and Heading() makes the same
  // choice.
  ASSERT_TRUE(ReadRobowordEntry(e, f, cut, table, RobowordParts::kHeading));
  EXPECT_EQ(e.Heading(), "word");
  EXPECT_EQ(e.bodyPosition, 1u);
  // The index word and the heading: the fallback only when both are empty.
  ASSERT_TRUE(ReadRobowordEntry(e, f, third, table, RobowordParts::kIndexWordAndHeading));
  EXPECT_EQ(e.indexWord, "word");
  EXPECT_EQ(e.displayHeading, "Shown");
  EXPECT_EQ(e.fallbackHeading, "");
  // The index word alone is enough to keep part 3 from being expanded.
  ASSERT_TRUE(ReadRobowordEntry(e, f, cut, table, RobowordParts::kIndexWordAndHeading));
  EXPECT_EQ(e.indexWord, "word");
  EXPECT_EQ(e.displayHeading, "");
  EXPECT_EQ(e.fallbackHeading, "");
}

TEST_F(RobowordEntryTest, HeadingPartsStopAtOneKilobyte) {
  // 255 stored bytes that would expand to far more than a part's buffer.
  std::vector<uint8_t> values = {'a'};
  while (values.size() + 2 <= 255) values.insert(values.end(), {29, 255});
  const std::string part = rw::Store(values);
  const platform::File f = Write(Header(static_cast<uint8_t>(part.size()), 0, 0, 0) + part);
  CRWHeadWord e;
  ASSERT_TRUE(ReadRobowordEntry(e, f, 0, RobowordSubstitutionTable()));
  EXPECT_EQ(e.indexWord, std::string(kRobowordPartText, 'a'));
}

TEST_F(RobowordEntryTest, HeadingPartsAndKeysEndAtTheirFirstZeroByte) {
  // Each writes text, then a zero byte (in the same opcode where it can),
  // then more text.
  const struct {
    std::vector<uint8_t> values;
    std::string text;
  } cases[] = {
      {{'k', 'q', 0, 'm'}, "kq"},
      {{'k', 4, 0, 'm'}, "k"},                    // a literal zero
      {{'k', 'q', 15, 4, 2, 'm'}, "kqkq"},        // copied, then past the old end
      {{'k', 'q', 15, 4, 3, 'm'}, "kq"},          // from before the start
      {{'k', 'q', 16, 3, 1, 'm'}, "kq"},          // from the old end on
      {{'k', 'q', 15, 2, 2, 'm', 16, 1, 1}, "kqkqm"},
      {{'k', 'q', 'k', 29, 255, 5, 0, 'm'}, std::string(259, 'k').replace(0, 3, "kqk")},
  };
  for (const auto& c : cases) {
    const std::string part = rw::Store(c.values);
    const platform::File f = Write(Header(static_cast<uint8_t>(part.size()), 0, 0, 0) + part);
    CRWHeadWord e;
    ASSERT_TRUE(ReadRobowordEntry(e, f, 0, RobowordSubstitutionTable()));
    EXPECT_EQ(e.indexWord, c.text) << c.text;
    // The same stored part serves as a media key. No case uses 2 or 28 as an opcode, and the texts
    // hold no control bytes, so heading and key must agree.
    std::string record(1, static_cast<char>(part.size()));
    fixtures::PutU32(record, 7);
    CRWVicTable key;
    ASSERT_TRUE(DecodeRobowordKey(key, ByteView(record + part), RobowordSubstitutionTable()));
    EXPECT_EQ(key.key, c.text) << c.text;
  }
}

TEST_F(RobowordEntryTest, BodiesAreCheckedBeforeTheyAreExpanded) {
  const std::string text = "Body text, body text.";
  const std::string c = rw::Compress(text);
  const auto C = static_cast<uint32_t>(c.size());
  std::string file = BodyRecord(C, static_cast<uint32_t>(text.size()), c);  // 0: well formed
  const size_t empty = file.size();
  file += BodyRecord(0, 0, "");
  const size_t tooLong = file.size();
  // One more than 128 times C, the first length refused; the record after it claims the limit
  // itself and is accepted.
  file += BodyRecord(C, C * 128 + 1, c);  // X more than C can expand to
  const size_t shortText = file.size();
  file += BodyRecord(C, C * 128, c);      // X that C could give: the rest reads 0
  const size_t past = file.size();
  file += BodyRecord(0xFFFFFF00u, 4, c);  // C past the end
  const size_t cut = file.size();
  // Has to stay the last record, or the bytes of a following one would complete its head.
  file += BodyRecord(1, 1, "").substr(0, 9);  // head cut short
  const platform::File f = Write(file);
  const uint64_t size = file.size();
  const RobowordTable table = RobowordSubstitutionTable();

  // A position equal to the file size is still not past the end: it has no room for a head and
  // counts as damaged. Only size + 1 gives kPastEnd.
  struct Case {
    uint64_t position;
    RobowordBodyStatus status;
    size_t length;
  } cases[] = {
      {0, RobowordBodyStatus::kOk, text.size()},
      {empty, RobowordBodyStatus::kOk, 0},
      {tooLong, RobowordBodyStatus::kDamaged, 0},
      {shortText, RobowordBodyStatus::kOk, c.size() * 128},
      {past, RobowordBodyStatus::kDamaged, 0},
      {cut, RobowordBodyStatus::kDamaged, 0},
      {size, RobowordBodyStatus::kDamaged, 0},
      {size + 1, RobowordBodyStatus::kPastEnd, 0},
  };
  // Shared by all cases, so the damaged record after the long one also shows that the old text is
  // dropped.
  std::vector<uint8_t> body;
  for (const Case& k : cases) {
    EXPECT_EQ(ReadRobowordBody(f, size, k.position, table, body), k.status) << k.position;
    EXPECT_EQ(body.size(), k.length) << k.position;
  }
  ASSERT_EQ(ReadRobowordBody(f, size, 0, table, body), RobowordBodyStatus::kOk);
  EXPECT_EQ(std::string(body.begin(), body.end()), text);
  // This body claims far more than it gives, so the real text must come first and the rest must be
  // zero, with none of the compressed input that was read behind it in the same buffer.
  ASSERT_EQ(ReadRobowordBody(f, size, shortText, table, body), RobowordBodyStatus::kOk);
  EXPECT_EQ(std::string(body.begin(), body.begin() + static_cast<long>(text.size())), text);
  // Everything past what the bytes expand to is zero, never left unset.
  EXPECT_TRUE(std::all_of(body.begin() + static_cast<long>(text.size()), body.end(), [](uint8_t b) { return b == 0; }));
}

TEST(RobowordKeyTest, KeysLoseControlBytesAndShortRecordsFail) {
  g_roboword_substitution = rw::SyntheticSubstitution;
  // The table is returned by value, so the hook can be cleared at once.
  const RobowordTable table = RobowordSubstitutionTable();
  g_roboword_substitution = nullptr;
  // Compressed as a key, so 0x1C and 0x0D survive the expansion and it is the decoder's own
  // filter, which drops bytes below 0x20, that leaves "ABCD".
  const std::string key = rw::Compress(Bytes({'A', 0x1B, 'B', 0x1C, 0x0D, 'C', 0x01, 'D'}), true);
  std::string record(1, static_cast<char>(key.size()));
  fixtures::PutU32(record, 0x12345678);
  record += key;
  CRWVicTable entry;
  ASSERT_TRUE(DecodeRobowordKey(entry, ByteView(record), table));
  EXPECT_EQ(entry.key, "ABCD");
  EXPECT_EQ(entry.position, 0x12345678u);
  // The stored length before expansion, not the length of "ABCD".
  EXPECT_EQ(entry.keyLength, key.size());
  // The cuts leave no length byte, then part of the position, then a key one byte short.
  for (size_t cut : {size_t{0}, size_t{3}, record.size() - 1}) {
    EXPECT_FALSE(DecodeRobowordKey(entry, ByteView(record.substr(0, cut)), table)) << cut;
  }
}

}  // namespace
