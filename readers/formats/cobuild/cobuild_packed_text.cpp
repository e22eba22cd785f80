#include "readers/formats/cobuild/cobuild_packed_text.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

namespace cobuild {
namespace {

// Codes 1-31 and the operand of code 61: index to character.
constexpr char kLetters[64] = {
    '\x7F', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p',    'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '0', '1', '2', '3', '4',
    'A',    'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q',    'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '5', '6', '7', '8', '9', '!'};

// Codes 32-38.
constexpr char kPunctuation[7] = {' ', '.', '<', '>', ',', ';', '-'};

// The operand of code 62: index to character.
constexpr char kSymbols[45] = {
    '\x7F', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0',    '1', '2', '3', '4', '5', '6', '7',  '8', '9', ':', ';', '<', '=', '>', '?',
    '@',    '[', '\\', ']', '^', '_', '`', '{', '|', '}', '~', '\t', '\n'};

// What a code without a character of its own gives (code 39, code 62 past
// the symbol table): printable, never a byte outside the tables.
constexpr char kNoCharacter = '?';

struct OperandForm {
  uint8_t operand;
  uint8_t byte;
};

// Accented small letters, by the letter the operand names.
constexpr OperandForm kGrave[] = {{1, 0xE0}, {5, 0xE8}};
constexpr OperandForm kAcute[] = {{5, 0xE9}};
constexpr OperandForm kCircumflex[] = {{1, 0xE2}, {5, 0xEA}, {9, 0xEE}, {15, 0xF4}};
constexpr OperandForm kTilde[] = {{1, 0xE3}, {14, 0xF1}, {15, 0xF5}};
constexpr OperandForm kDiaeresis[] = {{5, 0xEB}, {9, 0xEF}, {15, 0xF6}, {21, 0xFC}};
constexpr OperandForm kCedilla[] = {{3, 0xE7}};
// Special symbols, by the letter-table character of the operand.
constexpr OperandForm kSpecials[] = {
    {4, 0x86},  {9, 0xB4},  {10, 0x93}, {11, 0x94}, {12, 0x95}, {13, 0x96}, {14, 0x97},
    {15, 0x99}, {18, 0xA2}, {19, 0xA3}, {24, 0xA9}, {28, 0xAE}, {29, 0xB0}, {30, 0xB1},
    {31, 0xB2}, {32, 0xB3}, {35, 0xB7}, {36, 0xB9}, {40, 0xBD}, {43, 0xD7}, {44, 0xF7}};

enum class EscapeRule : uint8_t {
  kByOperand,  // the operand's form from the list, else the text
  kText,       // the text, whatever the operand
  kLetter,     // the letter table at the operand
  kSymbol,     // the symbol table at the operand
  kSkip,       // the next three bytes are skipped, the text marks them
};

struct EscapeRow {
  EscapeRule rule;
  std::span<const OperandForm> forms;
  std::string_view text;
};

// Codes 40-63, each followed by one operand group.
constexpr EscapeRow kEscapes[24] = {
    {EscapeRule::kByOperand, kGrave, "?"},        // 40
    {EscapeRule::kByOperand, kAcute, "?"},        // 41
    {EscapeRule::kByOperand, kCircumflex, "?"},   // 42
    {EscapeRule::kByOperand, kTilde, "?"},        // 43
    {EscapeRule::kByOperand, kDiaeresis, "?"},    // 44
    {EscapeRule::kText, {}, "[?3]"},              // 45
    {EscapeRule::kText, {}, "[?3]"},              // 46
    {EscapeRule::kText, {}, "?"},                 // 47
    {EscapeRule::kText, {}, "[?3]"},              // 48
    {EscapeRule::kByOperand, kCedilla, "?"},      // 49
    {EscapeRule::kText, {}, "\xF8"},              // 50 small o with stroke
    {EscapeRule::kText, {}, "\x9C"},              // 51 small oe
    {EscapeRule::kText, {}, "[?]"},               // 52
    {EscapeRule::kText, {}, "[?3]"},              // 53
    {EscapeRule::kText, {}, "[?3]"},              // 54
    {EscapeRule::kText, {}, "?"},                 // 55
    {EscapeRule::kText, {}, "?"},                 // 56
    {EscapeRule::kText, {}, "?"},                 // 57
    {EscapeRule::kText, {}, "?"},                 // 58
    {EscapeRule::kByOperand, kSpecials, "[?1]"},  // 59
    {EscapeRule::kText, {}, "?"},                 // 60
    {EscapeRule::kLetter, {}, {}},                // 61
    {EscapeRule::kSymbol, {}, {}},                // 62
    {EscapeRule::kSkip, {}, "[*] "},              // 63
};

constexpr size_t kSkippedBytes = 3;

// Codes 1-39 stand for one character each, with no operand; 0 for the
// other codes (no character is 0).
constexpr std::array<char, 64> kPlainCharacters = [] {
  std::array<char, 64> plain{};
  for (size_t code = 1; code < 32; ++code) plain[code] = kLetters[code];
  for (size_t code = 32; code < 39; ++code) plain[code] = kPunctuation[code - 32];
  plain[39] = kNoCharacter;
  return plain;
}();
static_assert([] {
  for (size_t code = 1; code < 40; ++code) {
    if (kPlainCharacters[code] == 0) return false;
  }
  return true;
}());

// The decoded characters, gathered a few hundred at a time before they go
// to the string: a text is decoded a character at a time.
class DecodedText {
 public:
  explicit DecodedText(std::string& out) : out_(out) { out_.clear(); }
  ~DecodedText() { Flush(); }
  DecodedText(const DecodedText&) = delete;
  DecodedText& operator=(const DecodedText&) = delete;

  void Put(char c) {
    if (used_ == sizeof chunk_) Flush();
    chunk_[used_++] = c;
  }
  void PutFour(const char (&c)[4]) {
    if (sizeof chunk_ - used_ < 4) Flush();
    std::memcpy(chunk_ + used_, c, 4);
    used_ += 4;
  }
  void Put(std::string_view text) {
    for (const char c : text) Put(c);
  }

 private:
  void Flush() {
    out_.append(chunk_, used_);
    used_ = 0;
  }
  std::string& out_;
  char chunk_[256];
  size_t used_ = 0;
};

}  // namespace

bool ReadPackedGroup(ByteView bytes, size_t& cursor, uint32_t index, uint8_t& group) {
  const uint8_t* b = bytes.data();
  const size_t left = cursor <= bytes.size() ? bytes.size() - cursor : 0;
  switch (index % 4) {
    case 0:
      if (left < 1) return false;
      group = static_cast<uint8_t>(b[cursor] >> 2);
      return true;
    case 1:
      if (left < 2) return false;
      group = static_cast<uint8_t>((b[cursor] & 0x03) << 4 | b[cursor + 1] >> 4);
      ++cursor;
      return true;
    case 2:
      if (left < 2) return false;
      group = static_cast<uint8_t>((b[cursor] & 0x0F) << 2 | b[cursor + 1] >> 6);
      ++cursor;
      return true;
    default:
      if (left < 1) return false;
      group = static_cast<uint8_t>(b[cursor] & 0x3F);
      ++cursor;
      return true;
  }
}

PackedTextResult DecodePackedText(ByteView bytes, std::string& decoded) {
  DecodedText out(decoded);
  const PackedTextResult cutShort{bytes.size(), false};
  size_t cursor = 0;
  uint32_t index = 0;
  uint8_t code = 0;
  for (;;) {
    // Whole triples of four plain characters go at once; any other group
    // takes the way below, one group at a time.
    while (index % 4 == 0 && bytes.size() - cursor >= 3) {
      const uint8_t* b = bytes.data() + cursor;
      const char four[4] = {kPlainCharacters[b[0] >> 2], kPlainCharacters[(b[0] & 0x03) << 4 | b[1] >> 4],
                            kPlainCharacters[(b[1] & 0x0F) << 2 | b[2] >> 6], kPlainCharacters[b[2] & 0x3F]};
      if (four[0] == 0 || four[1] == 0 || four[2] == 0 || four[3] == 0) break;
      out.PutFour(four);
      cursor += 3;
      index += 4;
    }
    if (!ReadPackedGroup(bytes, cursor, index, code)) return cutShort;
    if (code == 0) {
      // The end code's last byte counts unless it closed its triple, which
      // already moved the cursor past it.
      if (index % 4 != 3) ++cursor;
      return {cursor, true};
    }
    ++index;
    if (const char plain = kPlainCharacters[code]; plain != 0) {
      out.Put(plain);
      continue;
    }
    uint8_t operand = 0;
    if (!ReadPackedGroup(bytes, cursor, index, operand)) return cutShort;
    ++index;
    const EscapeRow& row = kEscapes[code - 40];
    switch (row.rule) {
      case EscapeRule::kByOperand: {
        std::string_view written = row.text;
        for (const OperandForm& form : row.forms) {
          if (form.operand == operand) {
            out.Put(static_cast<char>(form.byte));
            written = {};
            break;
          }
        }
        out.Put(written);
        break;
      }
      case EscapeRule::kText:
        out.Put(row.text);
        break;
      case EscapeRule::kLetter:
        out.Put(kLetters[operand]);
        break;
      case EscapeRule::kSymbol:
        out.Put(operand < std::size(kSymbols) ? kSymbols[operand] : kNoCharacter);
        break;
      case EscapeRule::kSkip:
        // The skipped bytes stand for four groups, so the groups after them
        // keep their places in their triples.
        if (bytes.size() - cursor < kSkippedBytes) return cutShort;
        cursor += kSkippedBytes;
        out.Put(row.text);
        break;
    }
  }
}

}  // namespace cobuild
