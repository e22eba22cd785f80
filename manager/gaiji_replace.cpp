/*
 * Turns replacement tables into their file form and holds one book's two tables while they are
 * edited. Load comes first: it fills both tables and the picture lists and keeps the working
 * folder that Save writes to. Edits in between change only memory; Export and Save both write
 * through SaveGaijiReplaceTable. An entry with an empty text still counts in memory, as a code
 * that Copy may fill, but encoding leaves it out.
 */
#include "manager/gaiji_replace.h"

#include <algorithm>
#include <cctype>

#include "common/encoding.h"
#include "dictionary/file_helpers.h"
#include "platform/atomic_file.h"
#include "platform/path.h"
#include "dictionary/gaiji_files.h"
#include "readers/format_table.h"

std::string CutGaijiReplaceText(std::string_view utf8) {
  return std::string(Utf8Prefix(utf8, kMaxGaijiReplaceText));
}

std::string EncodeGaijiReplaceTable(const GaijiReplaceMap& table) {
  std::string file = kGaijiReplaceMarker;
  for (const auto& [code, text] : table) {
    if (text.empty()) continue;
    const std::string cut = CutGaijiReplaceText(text);
    if (cut.empty()) continue;
    // Low byte first: 0xA121 becomes 21 A1 00 00.
    for (int i = 0; i < 4; ++i) file += static_cast<char>(code >> (8 * i) & 0xFF);
    // The cut to 255 bytes is what lets the length fit this single byte.
    file += static_cast<char>(cut.size());
    file += cut;
  }
  return file;
}

bool SaveGaijiReplaceTable(const GaijiReplaceMap& table, const std::string& path) {
  return platform::WriteFileAtomically(path, EncodeGaijiReplaceTable(table));
}

std::optional<uint32_t> ParseGaijiCode(const std::string& path) {
  std::string name = platform::FileNameOf(path);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  // Eight hex digits fill 32 bits, so the cast below loses nothing. The digit check also refuses
  // signs and "0x" and keeps std::stoul from throwing; empty names need their own test because
  // all_of accepts them.
  if (name.empty() || name.size() > 8 ||
      !std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(std::stoul(name, nullptr, 16));
}

std::string GaijiExportFileName(GaijiSide side, const std::string& chosen) {
  const std::string_view extension = side == GaijiSide::kWide ? ".zgai" : ".hgai";
  return platform::ExtensionOf(chosen) == extension ? chosen : chosen + std::string(extension);
}

std::string GaijiExportSuggestion(GaijiSide side, const std::string& displayName) {
  return displayName + (side == GaijiSide::kWide ? "-全角外字.zgai" : "-半角外字.hgai");
}

void GaijiReplaceEditor::Load(const VRDicListDBItem& item, const std::string& workingFolder, FormatTable formats) {
  dicCode_ = item.code;
  workingFolder_ = workingFolder;
  LoadGaijiReplaceFile(platform::JoinPath(workingFolder, kWideGaijiReplaceFile), wideTable_);
  LoadGaijiReplaceFile(platform::JoinPath(workingFolder, kNarrowGaijiReplaceFile), narrowTable_);
  // Runs after both table files are loaded, since loading replaces a table's content; a text from
  // the user's table stays over the book's.
  ReadBookGaijiTexts(formats, item.formatName, item.sourcePath, narrowTable_, wideTable_);
  for (auto [side, folder] : {std::pair{GaijiSide::kWide, kWideGaijiFolder}, std::pair{GaijiSide::kNarrow, kNarrowGaijiFolder}}) {
    std::vector<Item>& items = side == GaijiSide::kWide ? wideItems_ : narrowItems_;
    items.clear();
    const std::string path = platform::JoinPath(workingFolder, folder);
    std::vector<std::string> names;
    ListFolderNames(path.c_str(), names);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
      const std::string picture = platform::JoinPath(path, name);
      const std::optional<uint32_t> code = ParseGaijiCode(picture);
      if (!code || !platform::IsRegularFile(picture)) continue;
      items.push_back({picture, *code});
      // Called only for its side effect of making the entry, without which Copy from the other
      // side would skip this code.
      Text(side, *code);
    }
  }
}

const std::string& GaijiReplaceEditor::Text(GaijiSide side, uint32_t code) { return Table(side)[code]; }

void GaijiReplaceEditor::SetText(GaijiSide side, uint32_t code, std::string_view utf8) {
  Table(side)[code] = CutGaijiReplaceText(utf8);
}

void GaijiReplaceEditor::Remove(GaijiSide side, const std::vector<uint32_t>& codes) {
  // Clearing keeps the entry, so a later Copy can still fill it.
  for (uint32_t code : codes) Table(side)[code].clear();
}

void GaijiReplaceEditor::Copy(GaijiSide from, const std::vector<uint32_t>& codes, bool overwrite) {
  GaijiReplaceMap& source = Table(from);
  GaijiReplaceMap& target = Table(from == GaijiSide::kWide ? GaijiSide::kNarrow : GaijiSide::kWide);
  for (uint32_t code : codes) {
    // Uses find, not [], so that a code the target lacks is not added to it.
    const auto it = target.find(code);
    if (it == target.end() || (!it->second.empty() && !overwrite)) continue;
    // With overwrite, an empty source text empties the target too.
    it->second = source[code];
  }
}

void GaijiReplaceEditor::Import(GaijiSide side, const std::string& path, bool overwrite) {
  if (overwrite) {
    LoadGaijiReplaceFile(path, Table(side));
    return;
  }
  GaijiReplaceMap file;
  LoadGaijiReplaceFile(path, file);
  GaijiReplaceMap& table = Table(side);
  for (const auto& [code, text] : file) {
    // A code new to the table is added here. With A121 empty and A122 "w2", a file holding A121
    // "f1" and A122 "f2" changes only A121.
    std::string& entry = table[code];
    if (entry.empty()) entry = text;
  }
}

bool GaijiReplaceEditor::Export(GaijiSide side, const std::string& path) const {
  return SaveGaijiReplaceTable(side == GaijiSide::kWide ? wideTable_ : narrowTable_, path);
}

bool GaijiReplaceEditor::Save() const {
  // Both saves run before the results are joined, so a failed wide table does not keep the narrow
  // one from being written.
  const bool wide = SaveGaijiReplaceTable(wideTable_, platform::JoinPath(workingFolder_, kWideGaijiReplaceFile));
  const bool narrow = SaveGaijiReplaceTable(narrowTable_, platform::JoinPath(workingFolder_, kNarrowGaijiReplaceFile));
  return wide && narrow;
}
