/*
 * Moves the program-wide preferences between the registry, a ViewerPreferences value and the text
 * typed in the dialog. Loading starts from the struct's defaults, takes the fonts from the display
 * settings and the search length from the caller, then overlays what the key holds. Both colours
 * are stored through one pair of byte conversions, and the word colour has a single reader behind
 * both the loader and ReadWordColor. Parsing typed text sets four fields; saving writes the whole
 * struct.
 */
#include "viewer/viewer_preferences.h"

#include <optional>

#include "common/encoding.h"
#include "common/preferences.h"
#include "platform/registry.h"

namespace {

// Bytes 11 22 33 00 become 0x332211. Each byte is widened before its shift, since a uint8_t would
// otherwise promote to a signed int.
uint32_t ColorOfBytes(const uint8_t (&bytes)[4]) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// A colour is 4 bytes of binary data, red first.
uint32_t ReadColor(platform::Registry& reg, const char* name, uint32_t def) {
  uint8_t bytes[4];
  // Unlike the word colour, a shorter value is not padded: anything but a full four-byte read
  // yields def.
  if (reg.ReadBinaryData(name, bytes, 4) != 4) return def;
  return ColorOfBytes(bytes);
}

// The search words' colour as the pages take it: the bytes a value of one
// to four bytes holds (red first, the rest zero); red without one.
uint32_t WordColorOf(platform::Registry& reg) {
  // Zeroed because a short value fills only the leading bytes: 00 FF alone gives 0x00FF00.
  uint8_t bytes[4] = {};
  if (reg.ReadBinaryData("word_color", bytes, 4) <= 0) return kDefaultWordColor;
  return ColorOfBytes(bytes);
}

// Inverse of ColorOfBytes whatever the machine's byte order: 0xEEDDCC is stored as CC DD EE 00.
bool WriteColor(platform::Registry& reg, const char* name, uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  return reg.WriteBinaryData(name, bytes, 4);
}

// A whole number of digits only; larger values stop at limit.
std::optional<int32_t> ParseDigits(const std::string& text, int32_t limit) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capping after every digit prevents overflow however long the text is: with limit 999, 1500
    // goes 1, 15, 150, 999. The loop still runs on, so a letter after the cap is rejected.
    value = std::min<int64_t>(value * 10 + (c - '0'), limit);
  }
  return static_cast<int32_t>(value);
}

}  // namespace

uint32_t ReadWordColor() {
  platform::Registry reg;
  return reg.OpenKeyReadOnly(platform::kViewerRegistryKey) ? WordColorOf(reg) : kDefaultWordColor;
}

ViewerPreferences LoadViewerPreferences(int32_t windowIncrementalSearchMin) {
  ViewerPreferences p;
  std::u16string name;
  GetDisplaySetting(name, p.bodyFontSize, kDisplayBody, nullptr);
  p.bodyFontName = WideToUtf8(name);
  GetDisplaySetting(name, p.listFontSize, kDisplayList, nullptr);
  p.listFontName = WideToUtf8(name);
  // Not read from the key, although saving writes it there: the caller's value wins.
  p.incrementalSearchMin = windowIncrementalSearchMin;

  platform::Registry reg;
  if (!reg.OpenKeyReadOnly(platform::kViewerRegistryKey)) return p;
  // Each current default is passed as the fallback. Stored numbers are not range-checked here.
  p.numHistories = reg.ReadInteger("num_histories", p.numHistories);
  p.numInputs = reg.ReadInteger("num_inputs", p.numInputs);
  p.wordColor = WordColorOf(reg);
  p.versionCheck = reg.ReadInteger("version_check", p.versionCheck);
  p.useSmallLetter = reg.ReadBool("use_small_letter", p.useSmallLetter);
  p.ignoreFocus = reg.ReadBool("ignore_focus", p.ignoreFocus);
  p.useRealPlayer = reg.ReadBool("use_real_player", p.useRealPlayer);
  if (reg.ValueExists("latin_font_name")) p.latinFontName = reg.ReadString("latin_font_name");
  p.backgroundColor = ReadColor(reg, "background_color", p.backgroundColor);
  p.inputFontSize = reg.ReadInteger("input_font_size", p.inputFontSize);
  return p;
}

bool SaveViewerPreferences(const ViewerPreferences& p) {
  platform::Registry reg;
  if (!reg.OpenKey(platform::kViewerRegistryKey, true)) return false;
  bool ok = reg.WriteString("body_font_name", p.bodyFontName);
  // The write stands left of && so that it runs even after an earlier failure; values already
  // written are not rolled back.
  ok = reg.WriteInteger("body_font_size", p.bodyFontSize) && ok;
  ok = reg.WriteString("list_font_name", p.listFontName) && ok;
  ok = reg.WriteInteger("list_font_size", p.listFontSize) && ok;
  ok = reg.WriteString("latin_font_name", p.latinFontName) && ok;
  ok = reg.WriteInteger("num_histories", p.numHistories) && ok;
  ok = reg.WriteInteger("num_inputs", p.numInputs) && ok;
  ok = WriteColor(reg, "word_color", p.wordColor) && ok;
  ok = reg.WriteInteger("version_check", p.versionCheck) && ok;
  ok = reg.WriteBool("use_small_letter", p.useSmallLetter) && ok;
  ok = reg.WriteBool("ignore_focus", p.ignoreFocus) && ok;
  ok = reg.WriteInteger("incremental_search_min", p.incrementalSearchMin) && ok;
  ok = WriteColor(reg, "background_color", p.backgroundColor) && ok;
  ok = reg.WriteBool("use_real_player", p.useRealPlayer) && ok;
  ok = reg.WriteInteger("input_font_size", p.inputFontSize) && ok;
  return ok;
}

PreferenceField ParsePreferenceTexts(const PreferenceTexts& texts, ViewerPreferences& prefs) {
  const std::optional<int32_t> histories = ParseDigits(texts.numHistories, 999);
  if (!histories) return PreferenceField::kNumHistories;
  const std::optional<int32_t> inputs = ParseDigits(texts.numInputs, 999);
  if (!inputs) return PreferenceField::kNumInputs;
  const std::optional<int32_t> interval = ParseDigits(texts.versionCheck, 90);
  if (!interval) return PreferenceField::kVersionCheck;
  // The cap is one above the maximum so that an oversized number stays recognisable: 200 becomes
  // 97 and is refused, where a cap of 96 would let it pass.
  const std::optional<int32_t> fontSize = ParseDigits(texts.inputFontSize, kMaxTypedFontSize + 1);
  if (!fontSize || *fontSize < kMinTypedFontSize || *fontSize > kMaxTypedFontSize)
    return PreferenceField::kInputFontSize;
  prefs.numHistories = *histories;
  prefs.numInputs = *inputs;
  prefs.versionCheck = *interval;
  prefs.inputFontSize = *fontSize;
  return PreferenceField::kNone;
}
