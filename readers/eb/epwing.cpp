// The EPWING book: its page readers for the text and sound files, its
// answers that differ from CEBXA's, and its external characters (font
// files, and the Unicode table and PNG pictures of NewSS books).
#include "readers/eb/epwing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/encoding.h"
#include "dictionary/file_helpers.h"
#include "dictionary/media_links.h"
#include "platform/file.h"
#include "readers/eb/comp_epwing_reader.h"
#include "readers/eb/ebxa_probe.h"

namespace {

// Font files hold at most 65535 glyphs of at most 255 x 255 dots.
constexpr uint64_t kMaxFontFile = 64ull << 20;
// "EXINFO.INI" and its table are small text and code lists.
constexpr uint64_t kMaxExinfoFile = 1ull << 20;
constexpr uint64_t kMaxExinfoTable = 16ull << 20;

// The folder part of a path, its last separator included; empty when none.
std::string FolderWithSeparator(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A page reader for a hint byte; null for a hint that names no storage.
std::unique_ptr<CFileReader> MakeReaderForHint(uint8_t hint, bool closing) {
  switch (hint) {
    case kEpwingPlainFile:
      if (closing) return std::make_unique<CClosingFileReader>();
      return std::make_unique<CFileReader>();
    case kEpwingCompressed:
      return std::make_unique<CCompEPWINGReader>(false);
    case kEpwingCompressedV6:
      return std::make_unique<CCompEPWINGReader>(true);
    default:
      return nullptr;
  }
}

// A file name from the book's own bytes may name a file beside the text
// file and nothing else.
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

CEPWING::CEPWING(const std::string& displayName, const std::string& code, uint32_t id,
                 const std::string& dataDir)
    : CEBXA(displayName, code, id, dataDir) {
  SetBookType(kBookTypeEpwing);
}

CEPWING::CEPWING() : CEPWING(std::string(), std::string(), 0, std::string()) {}

CEPWING::~CEPWING() = default;

bool CEPWING::AttachTextFile(const std::string& textPath, const uint8_t* extension, bool newSSMode) {
  textFilePath = textPath;
  newSS = newSSMode;
  if (extension) std::memcpy(catalogExtension.data(), extension, catalogExtension.size());
  if (pageReader) pageReader->Close();
  pageReader.reset();
  headingBytes.Forget();
  if (newSS) {
    // A LogoVista edition is known by its index file's name too.
    SetQuirks(ChooseEbBookQuirks({displayName, textPath}));
    pageReader = std::make_unique<CNewSSReader>();
  } else {
    pageReader = MakeReaderForHint(TextHint(), true);
    // An unknown hint: the book's text cannot be read, and the book is
    // refused rather than left without a reader.
    if (!pageReader) return false;
  }
  pageReader->Open(textFilePath.c_str());
  return true;
}

void CEPWING::SetSoundFiles(const std::vector<NewSSFInfo>& files) {
  if (auto* reader = dynamic_cast<CNewSSReader*>(pageReader.get())) reader->SetFiles(files);
}

std::unique_ptr<CFileReader> CEPWING::OpenMediaReader(const EBIndex* mediaIndex) {
  if (auto* members = dynamic_cast<CNewSSReader*>(pageReader.get())) {
    auto reader = std::make_unique<CNewSSReader>();
    reader->SetFiles(members->files());
    return reader;
  }
  std::string path = textFilePath;
  uint8_t hint = TextHint();
  const auto mediaName = [&](size_t at) {
    std::string name(reinterpret_cast<const char*>(catalogExtension.data() + at), 8);
    TrimTrailingSpaces(name);
    return name;
  };
  // The first valid media file, else the second, else the text file itself
  // when the book has a sound area.
  bool separate = true;
  std::string name;
  if (catalogExtension[kExtFirstMediaName] != 0 && (catalogExtension[kExtFirstMediaValid] & 1)) {
    name = mediaName(kExtFirstMediaName);
    hint = catalogExtension[kExtFirstMediaHint];
  } else if (catalogExtension[kExtSecondMediaName] != 0 && (catalogExtension[kExtSecondMediaValid] & 1)) {
    name = mediaName(kExtSecondMediaName);
    hint = catalogExtension[kExtSecondMediaHint];
  } else if (mediaIndex) {
    separate = false;
  } else {
    return nullptr;
  }
  if (separate) {
    // The name comes from the catalog: it may name a file beside the text
    // file and nothing else.
    if (!IsPlainFileName(name)) return nullptr;
    path = FolderWithSeparator(textFilePath) + name;
  }
  if (!FileExistsA(path.c_str())) return nullptr;
  std::unique_ptr<CFileReader> reader = MakeReaderForHint(hint, false);
  if (!reader) return nullptr;
  reader->Open(path.c_str());
  if (!reader->IsReady()) return nullptr;
  return reader;
}

bool CEPWING::SupportsSearchMode(int mode) {
  if (mode == kSearchModeBookIndex) return FindIndexEntry(indexDirectory, 0x10) != nullptr;
  return CEBXA::SupportsSearchMode(mode);
}

const EBIndex* CEPWING::FindIndexEntryAt(const std::vector<EBIndex>& directory, uint32_t position) {
  for (const EBIndex& e : directory) {
    if (e.Holds(position)) return &e;
  }
  return nullptr;
}

void CEPWING::LoadGaiji() {
  for (auto [path, font] : {std::pair{&wideFontPath, &gaiji.wideFont}, std::pair{&narrowFontPath, &gaiji.narrowFont}}) {
    std::string data;
    if (path->empty() || !platform::ReadFile(*path, data, kMaxFontFile)) continue;
    gaiji.DecodeGaijiFont(ByteView(data), *font);
  }
  gaiji.SetGaijiFolders();
  // The counts the font files gave decide, before the NewSS table can set any.
  gaiji.LoadGaijiReplaceFiles();
  if (newSS) {
    ReadExinfoGaiji(textFilePath, gaiji.narrowReplacements, gaiji.wideReplacements, &gaiji.narrowFont,
                    &gaiji.wideFont);
  }
}

void CEPWING::ReadExinfoGaiji(const std::string& textPath, std::map<uint32_t, std::string>& narrowMap,
                              std::map<uint32_t, std::string>& wideMap, EBGaijiInfo* narrowFont,
                              EBGaijiInfo* wideFont) {
  const std::string folder = FolderWithSeparator(textPath);
  std::string ini;
  platform::ReadFile(folder + "EXINFO.INI", ini, kMaxExinfoFile);
  // The first "GAIJI=" anywhere, its value up to the next CR LF.
  constexpr std::string_view kKey = "GAIJI=";
  const size_t key = ini.find(kKey);
  if (key == std::string::npos) return;
  const size_t start = key + kKey.size();
  const size_t end = ini.find("\r\n", start);
  const std::string value = ini.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (!IsPlainFileName(value)) return;
  std::string table;
  if (!platform::ReadFile(folder + value, table, kMaxExinfoTable)) return;

  // Two sections, narrow then wide: a count (u32 big-endian), then records
  // of 12 bytes: the code (u16 BE), 2 bytes, the Unicode unit (u32 BE, the
  // low 16 bits used, 0 for none), 4 bytes. Reading stops for good at the
  // first field that does not lie wholly in the file.
  ByteCursor cur{ByteView(table)};
  for (auto [map, font] : {std::pair{&narrowMap, narrowFont}, std::pair{&wideMap, wideFont}}) {
    const uint32_t declared = cur.U32BE();
    if (cur.bad()) return;
    // A count beyond the records present would only name codes without data.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(declared, cur.left() / 12));
    if (font && font->count == 0) font->count = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < declared; ++i) {
      const ByteView record = cur.Bytes(12);
      if (cur.bad()) return;
      const uint16_t code = *record.U16BE(0);
      const uint16_t unit = static_cast<uint16_t>(*record.U32BE(4) & 0xFFFF);
      if (font && i == 0 && font->firstCode == 0) font->firstCode = code;
      // The end code is the code after the last record's: the last one is
      // an external character too.
      if (font && i + 1 == n && font->endCode == 0) font->endCode = static_cast<uint16_t>(code + 1);
      if (unit != 0 && map->find(code) == map->end()) {
        std::string utf8;
        WideToUtf8(std::u16string(1, static_cast<char16_t>(unit)), utf8);
        (*map)[code] = utf8;
      }
    }
  }
}

bool CEPWING::GetGaijiPicture(uint16_t code, std::string& picturePath) {
  if (!newSS) return false;
  const std::string folder = FolderWithSeparator(textFilePath);
  char name[16];
  std::snprintf(name, sizeof name, "%4x.png", code);
  for (const char* sub : {"Templates/", "Gaijitemp/"}) {
    if (const auto found = FindRegularFile(folder + sub + name)) {
      picturePath = *found;
      return true;
    }
  }
  return false;
}

size_t FindDataFolder(std::string_view path) {
  constexpr std::string_view kData = "/DATA/";
  const size_t exact = path.rfind(kData);
  if (exact != std::string_view::npos || path.size() < kData.size()) return exact;
  for (size_t i = path.size() - kData.size() + 1; i-- > 0;) {
    bool same = true;
    for (size_t k = 0; k < kData.size() && same; ++k) {
      const char c = path[i + k];
      same = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) == kData[k];
    }
    if (same) return i;
  }
  return std::string_view::npos;
}
