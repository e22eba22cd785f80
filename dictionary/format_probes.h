// Format probes: each recognises an installed dictionary of one format from
// its files (fixed names relative to a folder, or the header of one file) and
// answers whether one is there. The factory runs them before it constructs a
// reader; the manager's folder scan runs them to find dictionaries and takes
// their titles and characteristic files.
//
// Paths are narrow UTF-8 with "/" between a folder and the names a probe
// adds. Installed dictionaries are often copies of CD-ROMs, so every name a
// probe tests is also found in another letter case or with a ";1" suffix.
// No probe throws, walks subfolders or writes anything; a missing, short or
// damaged file gives false (or -1).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>
#include <string>

// ---------------------------------------------------------------------------
// The probes.

// True when all seven files of an SRD dictionary are in the folder: "en.dat",
// "id.dat", "main.txt", "miden.txt", "midtr.txt", "rnoff.dat", "tr.dat".
bool DetectSRD(const char* folder);

// True when the folder path ends in "CCJAD" (capitals, its only occurrence)
// and its "xmls" subfolder holds the 26 letter files "a.xml" to "z.xml".
bool DetectCCJAD(const char* folder);

// The file-name variant of an HDH book found through its sinidx.db file;
// -1 when there is none. Kind 2 exists for the HDH reader only.
using SinidxKind = int;

// The four data files of one kind, beside the sinidx.db file, and the title
// the probe gives (empty for kind 2, which the probe never answers).
struct SinidxFileNames {
  const char* item;
  const char* itemLoc;
  const char* title;
  const char* titleZ;
  const char* displayTitle;  // UTF-8
};
// Kinds 0 to 3; null for any other kind.
const SinidxFileNames* GetSinidxFileNames(SinidxKind kind);

// The kind of the book whose sinidx.db file the path names: "sinidx.db" or
// "SINIDX.DB" (kind 0), the same behind "MP" (1) or "GN" (3), with the kind's
// four data files beside it. Clears title first and sets it to the kind's
// title on success; itemFilePath is set as soon as the item file is found
// (a later missing file leaves it set). -1 when not an HDH book.
SinidxKind DetectSinidx(const char* path, std::string& title, std::string& itemFilePath);

// True when the de-scrambled 300-byte header of the data file carries the
// magic "qmx" and the number 1; title (UTF-8, from the header's Shift-JIS)
// is written on success only.
bool DetectCuralex3(const char* path, std::string& title);

// True when folder + "/DATA/PMHON/ZEN001.IDX" exists. indexFilePath is
// cleared first and then holds that file's path; title becomes
// "プロメディカ ver.3" on success and is left alone otherwise.
bool DetectPromedica3(const char* folder, std::string& title, std::string& indexFilePath);

// True when folder + "/LST/ALL1.LST" exists and holds at least 32 bytes;
// title becomes "E-DIC" and listFilePath that file's path, on success only.
bool DetectEDic(const char* folder, std::string& title, std::string& listFilePath);

// True when the file is at least 384 bytes long and begins with "RWDICV40";
// title (UTF-8) is the title of the dictionary id at bytes 12-15, "RW" for an
// id the title table does not hold. Written on success only.
bool DetectRoboword(const char* path, std::string& title);

// True when the file exists and its base name (the name before its last
// ".") is one of the eleven COBUILD volume codes, all small letters or all
// capitals; title then holds the volume's title. Title is cleared once the
// file is found, and left alone when it is missing.
bool DetectCobuild(const std::string& path, std::string& title);

// ---------------------------------------------------------------------------
// Header and file tests of the formats that the probes share with their
// readers.

// What the E-DIC reader keeps of a list file's 32-byte header.
struct E_DIC_LST_INFO {
  uint32_t entryRefBase = 0;    // header bytes 8-11
  uint32_t recordCount = 0;     // header bytes 12-15
  uint32_t recordSize = 0;      // header bytes 16-19
  uint32_t headwordLength = 0;  // header bytes 20-23
  uint32_t secondLength = 0;    // header bytes 24-27
  bool loaded = false;          // true once the header was read
};

// Reads the header of a volume's list file into info. False (info not
// loaded) when the file is missing, unreadable or shorter than 32 bytes.
bool ReadEdicListFile(E_DIC_LST_INFO& info, const std::string& path);

// Tests folder + "/DATA/PMHON/ZEN001.IDX"; when it exists writes its path
// into indexPath and answers true, else leaves indexPath as it was.
bool FindPromedicaIndexFile(const std::string& folder, std::string& indexPath);

// The title of a Roboword dictionary id from the built-in title table, as
// the table's own Shift-JIS (code page 932) bytes; "RW" and false for an id
// the table does not hold (and for -1, the table's end mark).
bool GetRobowordTitle(int32_t id, std::string& title);

// The 300-byte header at the start of a Curalex3 data file, de-scrambled.
struct Curalex3Header {
  static constexpr size_t kSize = 300;
  char magic[4] = {};       // offset 0: "qmx" and a zero byte
  uint8_t unknown4[4] = {}; // offset 4: not used
  uint32_t number = 0;      // offset 8: u32 LE; 1 in every file the reader takes
  char title[256] = {};     // offset 12: Shift-JIS, ended by a zero byte (or not)
  uint8_t unknown268[32] = {};  // offset 268: not used
};

// The product's de-scrambling of the header is not known here. It is one
// replaceable transform over the 300 header bytes, applied in place. A
// test's synthetic transform is installed here; while it is unset the
// substitution table file below is used when present, else nothing changes.
extern std::function<void(std::span<uint8_t> header)> g_curalex3_header_descrambler;

// The transform as a data file: exactly 256 bytes, a substitution table
// (each header byte b becomes table[b], whatever its offset). The file is
// $XDG_DATA_HOME/quillmarsh/transforms/curalex3-header.bin, where
// XDG_DATA_HOME defaults to ~/.local/share (a relative value is ignored).
using Curalex3ByteTable = std::array<uint8_t, 256>;
std::string Curalex3HeaderTablePath();
// The table in the file at path; nothing when it is missing, unreadable or
// not exactly 256 bytes long.
std::optional<Curalex3ByteTable> ReadCuralex3HeaderTable(const std::string& path);

// Applies g_curalex3_header_descrambler when set; otherwise the table of
// Curalex3HeaderTablePath() when that file is there (read again only when
// the path changes); otherwise leaves the bytes as they are.
void DescrambleCuralex3Header(std::span<uint8_t> header);

// Reads 300 bytes from the stream, de-scrambles them into header and, when
// the magic is "qmx", moves the stream to byte 1748 (marking it failed when
// that move fails). A stream shorter than 300 bytes is left failed.
void ReadCuralex3Header(std::istream& in, Curalex3Header& header);
