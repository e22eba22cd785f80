// Where an EB book's external characters lie in its working folder, as the
// readers write and read them, the pages and result lists show them and the
// manager's replacement editor edits them: the pictures, one 1-bit BMP file
// per character named by its code (GaijiPictureName), in "h_gaiji" for the
// narrow and "z_gaiji" for the wide font; and the user's replacement texts,
// one file per font.
#pragma once

#include <cstdint>
#include <map>
#include <string>

inline constexpr char kNarrowGaijiFolder[] = "h_gaiji";
inline constexpr char kWideGaijiFolder[] = "z_gaiji";

inline constexpr char kNarrowGaijiReplaceFile[] = "h_gaiji.hgai";
inline constexpr char kWideGaijiReplaceFile[] = "z_gaiji.zgai";
inline constexpr char kGaijiReplaceMarker[] = "VOCABRINE_EB_GAIJI_REPLACE_INFO_1.0";

// The file name of an external character's picture in its folder: the code
// (high byte, low byte) in four upper-case hexadecimal digits, then ".bmp"
// ("A121.bmp").
std::string GaijiPictureName(uint16_t code);

// Reads a replacement file ("h_gaiji.hgai", "z_gaiji.zgai") into map
// (emptied first); a missing or damaged file gives an empty map or the
// records before the damage.
void LoadGaijiReplaceFile(const std::string& path, std::map<uint32_t, std::string>& map);
