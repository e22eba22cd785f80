// The replacement texts of an EB book's external characters, free of any
// window code: the table file (a marker, then records of a 32-bit code, a
// length byte and UTF-8 text), and what the replacement editor does to the
// book's two tables, the full-width one ("z_gaiji.zgai") and the half-width
// one ("h_gaiji.hgai"), beside the characters' pictures.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/dic_list.h"
#include "readers/format_table.h"

// Code -> replacement text (UTF-8); an empty text means no replacement and
// is never written.
using GaijiReplaceMap = std::map<uint32_t, std::string>;

// The most bytes a replacement text has in a table file.
inline constexpr size_t kMaxGaijiReplaceText = 255;

// The text cut to at most 255 bytes, at the end of a whole UTF-8 character.
std::string CutGaijiReplaceText(std::string_view utf8);

// The file form of a table: the marker, then the entries with a text in
// ascending code order, each text cut as above.
std::string EncodeGaijiReplaceTable(const GaijiReplaceMap& table);
// Writes the table to a temporary file beside path and renames it over
// path. False when that failed; the old file stays.
[[nodiscard]] bool SaveGaijiReplaceTable(const GaijiReplaceMap& table, const std::string& path);

// The code of a picture file: its name without folder and extension read
// as a hexadecimal number; nothing when it is not one.
std::optional<uint32_t> ParseGaijiCode(const std::string& path);

// The two halves of the editor.
enum class GaijiSide { kWide, kNarrow };

// The file name an export writes: the chosen name, with ".zgai" (wide) or
// ".hgai" (narrow) appended unless its extension is exactly that.
std::string GaijiExportFileName(GaijiSide side, const std::string& chosen);
// The name an export suggests: the display name and "-全角外字.zgai" or
// "-半角外字.hgai".
std::string GaijiExportSuggestion(GaijiSide side, const std::string& displayName);

// One book's tables and pictures while the editor is open.
class GaijiReplaceEditor {
 public:
  struct Item {
    std::string picture;  // the picture file's full path
    uint32_t code = 0;
  };

  // Reads both tables of the working folder, adds the texts the book
  // brings where its format's books bring any (ReadBookGaijiTexts over
  // `formats`: a LogoVista book's "EXINFO.INI" table), and lists the
  // pictures of both folders by name; every listed code gets an entry. A
  // picture folder that is missing lists nothing, a picture whose name is no
  // code is passed over.
  void Load(const VRDicListDBItem& item, const std::string& workingFolder, FormatTable formats = BuiltInFormats());

  const std::string& dicCode() const { return dicCode_; }
  const std::string& workingFolder() const { return workingFolder_; }
  const std::vector<Item>& Items(GaijiSide side) const { return side == GaijiSide::kWide ? wideItems_ : narrowItems_; }
  GaijiReplaceMap& Table(GaijiSide side) { return side == GaijiSide::kWide ? wideTable_ : narrowTable_; }

  // The text of a code's entry; the entry is made (empty) when missing.
  const std::string& Text(GaijiSide side, uint32_t code);
  // Stores a text (cut to 255 bytes); empty removes the replacement.
  void SetText(GaijiSide side, uint32_t code, std::string_view utf8);
  // Empties the texts of the codes.
  void Remove(GaijiSide side, const std::vector<uint32_t>& codes);
  // Copies the texts of the codes to the other side, into its entries that
  // exist and are empty (or into every existing one with overwrite).
  void Copy(GaijiSide from, const std::vector<uint32_t>& codes, bool overwrite);
  // Reads a table file into the side: with overwrite the side becomes the
  // file's table, otherwise only entries without a text take the file's.
  void Import(GaijiSide side, const std::string& path, bool overwrite);
  // Writes the side's table to path; false when it could not be written.
  [[nodiscard]] bool Export(GaijiSide side, const std::string& path) const;
  // Writes both tables into the working folder; false when either failed.
  [[nodiscard]] bool Save() const;

 private:
  std::string dicCode_;
  std::string workingFolder_;
  GaijiReplaceMap wideTable_, narrowTable_;
  std::vector<Item> wideItems_, narrowItems_;
};
