/*
 * Reads and writes one window's settings by walking a single list of value names and fields.
 * ForEachValue hands each pair to a visitor, and the overloads of Read and Write pick the registry
 * type from the field's C++ type, so the list is the one place that ties a name to a field. An
 * empty optional stands for an absent value in both directions. The key must be opened by the
 * caller beforehand.
 */
#include "viewer/window_settings.h"

#include <string_view>

using platform::Registry;
using platform::RegistryDataType;

// The range check comes first because windowCount is unsigned and 0 - 1 would wrap to a huge
// number. One window gives Forms_0, ten give Forms_9.
std::optional<std::string> WindowSettingsKey(size_t windowCount) {
  if (windowCount < 1 || windowCount > 10) return std::nullopt;
  return std::string(platform::kViewerRegistryKey) + "\\Forms_" + std::to_string(windowCount - 1);
}

namespace {

// Calls visit(name, field) for every value, in the order they are written.
template <typename Settings, typename Visit>
void ForEachValue(Settings& s, Visit&& visit) {
  // Settings is deduced const when writing and non-const when reading, so both directions share
  // this list.
  visit("form", s.form);
  visit("list_page", s.listPage);
  visit("last_list_width", s.lastListWidth);
  visit("last_list_height", s.lastListHeight);
  visit("vert_layout", s.vertLayout);
  visit("n_forward", s.nForward);
  visit("n_backward", s.nBackward);
  visit("n_keyword", s.nKeyword);
  visit("n_full_text", s.nFullText);
  visit("n_phrase", s.nPhrase);
  visit("n_and", s.nAnd);
  visit("n_or", s.nOr);
  visit("n_exact", s.nExact);
  visit("n_ending", s.nEnding);
  visit("n_letter", s.nLetter);
  visit("incremental_search", s.incrementalSearch);
  visit("custom_search_mode", s.customSearchMode);
  visit("c_num_fields", s.cNumFields);
  visit("c_and", s.cAnd);
  visit("c_or", s.cOr);
  visit("c_use_formula", s.cUseFormula);
  visit("c_formula", s.cFormula);
  // Stored interleaved as c_sel_0, c_op_0, c_sel_1 and so on; the bound must match the size of
  // both arrays.
  for (size_t i = 0; i < 5; ++i) {
    visit("c_sel_" + std::to_string(i), s.cSel[i]);
    visit("c_op_" + std::to_string(i), s.cOp[i]);
  }
  visit("dic_menu", s.dicMenu);
  visit("search_word_coloring", s.searchWordColoring);
  visit("cbs_activate", s.cbsActivate);
  visit("cbs_always", s.cbsAlways);
  visit("cbs_always_notify", s.cbsAlwaysNotify);
  visit("tools_visible", s.toolsVisible);
  visit("userdic_editor_visible", s.userdicEditorVisible);
  visit("auto_sound_play", s.autoSoundPlay);
}

bool Present(Registry& reg, const std::string& name, RegistryDataType type) {
  // The type test applies to auto_sound_play too; its exemption is from the size test alone.
  if (reg.GetDataType(name) != type) return false;
  // auto_sound_play counts when it exists; every other value needs data.
  return name == "auto_sound_play" || reg.GetDataSize(name) > 0;
}

void Read(Registry& reg, const std::string& name, std::optional<int32_t>& v) {
  if (Present(reg, name, RegistryDataType::Integer)) v = reg.ReadInteger(name);
}
void Read(Registry& reg, const std::string& name, std::optional<bool>& v) {
  if (Present(reg, name, RegistryDataType::Integer)) v = reg.ReadBool(name);
}
void Read(Registry& reg, const std::string& name, std::optional<std::string>& v) {
  if (Present(reg, name, RegistryDataType::String)) v = reg.ReadString(name);
}
void Read(Registry& reg, const std::string& name, std::optional<std::vector<uint8_t>>& v) {
  // Filled locally first, so a failed read leaves the field empty.
  std::vector<uint8_t> bytes;
  if (Present(reg, name, RegistryDataType::Binary) && reg.ReadBinaryData(name, bytes)) v = std::move(bytes);
}

bool Write(Registry& reg, const std::string& name, int32_t v) { return reg.WriteInteger(name, v); }
bool Write(Registry& reg, const std::string& name, bool v) { return reg.WriteBool(name, v); }
bool Write(Registry& reg, const std::string& name, const std::string& v) { return reg.WriteString(name, v); }
bool Write(Registry& reg, const std::string& name, const std::vector<uint8_t>& v) {
  return reg.WriteBinaryData(name, v.data(), static_cast<int>(v.size()));
}

}  // namespace

MainFormSettings ReadMainFormSettings(Registry& reg) {
  MainFormSettings s;
  ForEachValue(s, [&reg](const std::string& name, auto& field) { Read(reg, name, field); });
  return s;
}

bool WriteMainFormSettings(Registry& reg, const MainFormSettings& settings) {
  bool ok = true;
  ForEachValue(settings, [&](const std::string& name, const auto& field) {
    // An empty field is skipped, not deleted: a value already in the key stays there. Write comes
    // before && ok so that later fields are still written after a failure.
    if (field) ok = Write(reg, name, *field) && ok;
  });
  return ok;
}
