// CEPWING: one sub-book of an EPWING or LogoVista book. It is an EB book
// (CEBXA) whose text file may be Huffman-compressed or split into NewSS
// member files, whose sounds and colour graphics may lie in files of their
// own, and whose external-character fonts are files named by the catalog.
// It chooses the page readers for those files, reads the book's graphics
// and WAVE sounds, names them in entry pages and writes them on demand.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readers/eb/ebxa.h"
#include "readers/eb/epwing_probe.h"
#include "readers/eb/newss_reader.h"

// Hint bytes of the catalog's extension entry: how a file is stored.
enum EpwingFileHint : uint8_t {
  kEpwingPlainFile = 0x00,
  kEpwingCompressed = 0x11,    // Huffman, standard layout
  kEpwingCompressedV6 = 0x12,  // Huffman, V6 layout
};

// Bytes of the extension entry the book reads.
inline constexpr size_t kExtFirstMediaValid = 41;   // bit 0
inline constexpr size_t kExtSecondMediaValid = 42;  // bit 0
inline constexpr size_t kExtSecondMediaName = 44;   // 8 bytes
inline constexpr size_t kExtFirstMediaHint = 53;
inline constexpr size_t kExtSecondMediaHint = 54;
inline constexpr size_t kExtTextHint = 55;
inline constexpr size_t kExtFirstMediaName = 56;  // 8 bytes

// The area whose start page holds the sound format chunk and the sounds.
inline constexpr int kEpwingSoundArea = 0xD8;
// The JPEG scan of a colour graphic in the text file reads at most this much.
inline constexpr int64_t kColorGraphicScanBytes = 10240000;

class CEPWING : public CEBXA {
 public:
  CEPWING(const std::string& displayName, const std::string& code, uint32_t id,
          const std::string& dataDir);
  // An empty book without a page reader (the encyclopedia sets build their
  // sub-book on one).
  CEPWING();
  ~CEPWING() override;

  // -- operations the book replaces --

  // The bytes of a media file an entry page names (mark "_0", "_1", "_S",
  // "_9" or "_M", then the key and extension); nothing else.
  std::optional<std::string> ReadMediaBytes(const MediaRef& ref) override;
  // The image tag or sound link of a colour graphic (kind 0x25), a
  // monochrome graphic (0x24), a WAVE sound (0x1C), a sound named in the
  // text (0x22) or a movie (0x27); empty for every other kind.
  void MakeMediaHtml(ByteView operands, std::string& html) override;
  // NewSS books: the code's PNG picture in the book's "Templates" or
  // "Gaijitemp" folder, when there is one.
  bool GetGaijiPicture(uint16_t code, std::string& picturePath) override;
  // Mode -9 by area 0x10; the rest as CEBXA answers.
  bool SupportsSearchMode(int mode) override;
  // The first area of the directory that holds the position, whatever its id.
  const EBIndex* FindIndexEntryAt(const std::vector<EBIndex>& directory, uint32_t position) override;
  // The fonts from the font files, the user's replacement files, and for a
  // NewSS book the table its "EXINFO.INI" names.
  void LoadGaiji() override;

  // -- operations the book adds --

  // Chooses, creates and opens the page reader of the text file: a NewSS
  // reader in NewSS mode, else by the extension's text hint byte. extension
  // (164 bytes) may be null. False, and no page reader, for a hint byte
  // that names no known storage: such a book cannot be read.
  bool AttachTextFile(const std::string& textPath, const uint8_t* extension, bool newSS);
  // A page reader of the sub-book's sound data: the first valid media file
  // of the extension, else the second, else the text file itself when the
  // book has a sound area (mediaIndex). Null when there is none, when the
  // file is missing or its hint unknown, or when its tables did not load.
  std::unique_ptr<CFileReader> OpenMediaReader(const EBIndex* mediaIndex);
  // Hands the member files to the NewSS page reader; nothing otherwise.
  virtual void SetSoundFiles(const std::vector<NewSSFInfo>& files);
  // Keeps the sound format chunk ("fmt ", length, body) found in the first
  // 4096 bytes of the sound area.
  virtual void ReadWaveFormat();
  // The rows of the monochrome graphic of height x width dots at a 6-byte
  // position: every bit of the book's data inverted (a clear bit black),
  // each row padded to whole 16-bit words. Empty when the graphic does not
  // lie inside the text file or its size is out of reach.
  virtual std::string ReadMonoGraphic(const unsigned char* position, int height, int width);
  // The bytes of the colour graphic at a 6-byte position (a JPEG stream or
  // a Windows bitmap); false when it cannot be read.
  virtual bool ReadColorGraphic(const unsigned char* position, std::string& out);
  // The same from the graphics file of a compressed book (the text file's
  // name with its last character replaced by "G").
  virtual bool ReadColorGraphicFile(const unsigned char* position, std::string& out);
  int GetWaveFormatSize() const { return static_cast<int>(waveFormat.size()); }
  const unsigned char* GetWaveFormat() const {
    return waveFormat.empty() ? nullptr : reinterpret_cast<const unsigned char*>(waveFormat.data());
  }
  // length bytes of sound from {page, offset} of the sound data into out;
  // false, out empty, without a media page reader or when the bytes are
  // not all in its file.
  virtual bool ReadSound(const int32_t position[2], int64_t length, std::string& out);

  // The Unicode table that a NewSS book's "EXINFO.INI" names ("GAIJI="):
  // fills the fonts' empty ranges and the codes the maps do not hold yet.
  // A font may be null.
  static void ReadExinfoGaiji(const std::string& textPath, std::map<uint32_t, std::string>& narrowMap,
                              std::map<uint32_t, std::string>& wideMap, EBGaijiInfo* narrowFont,
                              EBGaijiInfo* wideFont);

  // -- the book's data --

  std::array<uint8_t, kEpwingCatalogEntrySize> catalogExtension{};
  std::string wideFontPath;    // empty when the catalog names no such font or it is missing
  std::string narrowFontPath;
  std::string waveFormat;  // the kept sound format chunk; empty when none
  bool newSS = false;      // read through a CNewSSReader

 private:
  uint8_t TextHint() const { return catalogExtension[kExtTextHint]; }
};

// The sound named by a number that a book keeps beside its text file: the
// folder "Sound" there, its map "WaveFile.map" (lines of "offset:length",
// a tab, the decimal number, CR LF) and its data "SoundData". name: the
// characters after "_9" in a media name, whose first eight are the
// number in hexadecimal. False when the map, the data or the line is
// missing, the length is 0 or not a number, or the range lies outside
// "SoundData".
bool FindSound(const std::string& textFilePath, std::string_view name, std::string& out);


// Where the sub-book's "/DATA/" folder begins in a text file's path: its
// last occurrence, else (copies of discs change letter case) its last
// occurrence in any case; npos when there is none.
size_t FindDataFolder(std::string_view path);
