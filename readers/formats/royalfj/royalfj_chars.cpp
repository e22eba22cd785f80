// The dictionary's external characters and its pronunciation transcription.
#include <algorithm>
#include <string>
#include <string_view>

#include "readers/formats/royalfj/royalfj.h"

namespace {

struct GaijiRow {
  uint16_t code;
  std::string_view text;  // UTF-8
};

// Every code of the dictionary's own character set that has a text, in
// ascending order. The codes lie in two blocks that would read as kana and
// kanji if taken as Shift-JIS; codes not listed have no text.
constexpr GaijiRow kGaiji[] = {
    {0x82A0, "☞"},
    {0x82A2, "√3"},
    {0x82A4, "∛9"},
    {0x82A6, "∜10"},
    {0x82A8, "𝄵"},  // U+1D135 musical symbol cut time
    {0x82A9, "𝄐"},  // U+1D110 fermata
    {0x82AB, "𝄪"},  // U+1D12A double sharp
    {0x82AD, "[?]"},
    {0x82B1, "©"},
    {0x82B9, "ι"},
    {0x82BB, "卐"},
    {0x82BD, "[?]"},
    {0x82BF, "א"},
    {0x82CC, "1⅓"},
    {0x82CD, "2½"},
    {0x889F, "枘"},
    {0x88A0, "痤"},
    {0x88A1, "炻"},
    {0x88A2, "埵"},
    {0x88A3, "癤"},
    {0x88A4, "垜"},
    {0x88A5, "蔲"},
    {0x88A6, "癭"},
    {0x88A7, "窠"},
    {0x88A8, "獐"},
    {0x88A9, "搐"},
    {0x88AA, "骶"},
    {0x88AB, "禱"},
    {0x88AC, "麬"},
    {0x88AD, "皶"},
    {0x88AE, "簎"},
    {0x88AF, "桛"},
    {0x88B0, "髁"},
    {0x88B1, "蹰"},
    {0x88B2, "糝"},
    {0x88B3, "龕"},
    {0x88B4, "鱝"},
    {0x88B5, "𨫤"},  // U+28AE4
    {0x88B6, "き"},
    {0x88B7, "晷"},
    {0x88B8, "嗉"},
    {0x88B9, "橅"},
    {0x88BA, "騸"},
    {0x88BB, "楣"},
    {0x88BC, "姸"},
    {0x88BD, "瘭"},
    {0x88BE, "跗"},
    {0x88BF, "𥝱"},  // U+25771
    {0x88C0, "瘙"},
    {0x88C1, "嘈"},
    // 0x88C2 has no character.
    {0x88C3, "墩"},
    {0x88C4, "痎"},
    {0x88C5, "跑"},
    {0x88C6, "蒴"},
    {0x88C7, "煆"},
    {0x88C8, "鄧"},
    {0x88C9, "鈹"},
    {0x88CA, "苆"},
};
static_assert(std::size(kGaiji) == 58);

struct PhoneticRow {
  char byte;
  std::string_view ipa;  // UTF-8; nasal vowels as letter + combining tilde
};

constexpr PhoneticRow kPhonetic[] = {
    {'#', "ɛ"},           {'$', "ɔ"},           {'%', "œ"},           {'\'', "ə"},
    {'+', "ɑ"},           {'0', "ʒ"},           {'1', "ã"},           {'2', "ɑ\u0303"},
    {'3', "ɛ\u0303"},     {'4', "ɔ\u0303"},     {'5', "œ\u0303"},     {'6', "ʃ"},
    {'7', "ŋ"},           {'8', "θ"},           {'9', "ð"},           {'?', "ø"},
    {'G', "ɛ\u0300"},     {'M', "ɲ"},           {'_', "ɥ"},
};
static_assert(std::size(kPhonetic) == 19);

}  // namespace

bool CVRRoyalFJ::ConvertGaiji(std::string_view code, std::string& out) {
  out.clear();
  if (code.size() < 2) return false;
  const uint16_t value =
      static_cast<uint16_t>(static_cast<unsigned char>(code[0]) << 8 | static_cast<unsigned char>(code[1]));
  const auto row = std::lower_bound(std::begin(kGaiji), std::end(kGaiji), value,
                                    [](const GaijiRow& r, uint16_t v) { return r.code < v; });
  if (row == std::end(kGaiji) || row->code != value) return false;
  out.assign(row->text);
  return true;
}

void CVRRoyalFJ::ConvertPhoneticChar(char c, std::string& out) {
  for (const PhoneticRow& row : kPhonetic) {
    if (row.byte == c) {
      out.assign(row.ipa);
      return;
    }
  }
  out.assign(1, c);
}
