#include "dictionary/format_probes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>

#include "common/byte_view.h"
#include "common/encoding.h"
#include "dictionary/file_helpers.h"
#include "platform/path.h"

namespace {

// The path of an existing regular file, found in any letter case (or with a
// ";1" suffix); nothing when there is none.
std::optional<std::string> FindFile(const std::string& path) {
  std::optional<std::string> found = platform::ResolvePath(path);
  if (!found || !platform::IsRegularFile(*found)) return std::nullopt;
  return found;
}

bool FileThere(const std::string& path) { return FileExistsA(path.c_str()); }

// Reads up to n bytes from the start of a file that exists; the bytes read
// (fewer when the file is shorter) and the file's size. False when the file
// cannot be opened.
bool ReadFileStart(const std::string& path, size_t n, std::string& bytes, uint64_t& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  if (!in || end < 0) return false;
  size = static_cast<uint64_t>(end);
  in.seekg(0, std::ios::beg);
  bytes.assign(static_cast<size_t>(std::min<uint64_t>(n, size)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

bool DetectSRD(const char* folder) {
  if (folder == nullptr) return false;
  static constexpr const char* kNames[] = {"en.dat",    "id.dat",    "main.txt", "miden.txt",
                                           "midtr.txt", "rnoff.dat", "tr.dat"};
  for (const char* name : kNames) {
    if (!FileThere(platform::JoinPath(folder, name))) return false;
  }
  return true;
}

bool DetectCCJAD(const char* folder) {
  if (folder == nullptr) return false;
  // The folder itself is named "CCJAD": its first "CCJAD" must end the path.
  std::string_view f(folder);
  size_t at = f.find("CCJAD");
  if (at == std::string_view::npos || at + 5 != f.size()) return false;
  std::string xmls = platform::JoinPath(f, "xmls");
  std::string name = "a.xml";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    name[0] = letter;
    if (!FileThere(platform::JoinPath(xmls, name))) return false;
  }
  return true;
}

namespace {
constexpr SinidxFileNames kSinidxKinds[4] = {
    {"Item.dat", "Itemloc.dat", "Title.dat", "Titlez.dat",
     "世界大百科事典 第\uFF12版"},
    {"MPITEM.DAT", "MPITEMLOC.DAT", "MPTITLE.DAT", "MPTITLEZ.DAT", "百科事典マイペディア"},
    {"MPITEM.DAT", "MPITEMLOC.DAT", "MPTitle.dat", "MPTitlez.dat", ""},
    {"GNITEM.DAT", "GNITEMLOC.DAT", "GNTitle.dat", "GNTitlez.dat",
     "現代用語の基礎知識 2001-2006"},
};
}  // namespace

const SinidxFileNames* GetSinidxFileNames(SinidxKind kind) {
  if (kind < 0 || kind > 3) return nullptr;
  return &kSinidxKinds[kind];
}

SinidxKind DetectSinidx(const char* path, std::string& title, std::string& itemFilePath) {
  title.clear();
  if (path == nullptr) return -1;
  std::string_view p(path);
  // The folder part keeps its trailing "/"; without one the data files are
  // looked for in the current folder.
  size_t slash = p.rfind('/');
  std::string folder(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);

  if (name.find("sinidx.db") == std::string_view::npos &&
      name.find("SINIDX.DB") == std::string_view::npos)
    return -1;
  SinidxKind kind = -1;
  if (name.size() == 9) {
    kind = 0;
  } else if (name.size() == 11) {
    if (name.starts_with("MP"))
      kind = 1;
    else if (name.starts_with("GN"))
      kind = 3;
  }
  if (kind < 0) return -1;

  const SinidxFileNames& files = kSinidxKinds[kind];
  std::optional<std::string> item = FindFile(folder + files.item);
  if (!item) return -1;
  itemFilePath = *item;
  for (const char* other : {files.itemLoc, files.title, files.titleZ}) {
    if (!FileThere(folder + other)) return -1;
  }
  title = files.displayTitle;
  return kind;
}

// ---------------------------------------------------------------------------

std::function<void(std::span<uint8_t> header)> g_curalex3_header_descrambler;

std::string Curalex3HeaderTablePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg)
                                            : platform::HomeFolder() + "/.local/share";
  return base + "/quillmarsh/transforms/curalex3-header.bin";
}

std::optional<Curalex3ByteTable> ReadCuralex3HeaderTable(const std::string& path) {
  if (!platform::IsRegularFile(path)) return std::nullopt;
  std::string bytes;
  uint64_t size = 0;
  if (!ReadFileStart(path, 257, bytes, size) || size != 256 || bytes.size() != 256) {
    return std::nullopt;
  }
  Curalex3ByteTable table;
  std::memcpy(table.data(), bytes.data(), table.size());
  return table;
}

void DescrambleCuralex3Header(std::span<uint8_t> header) {
  if (g_curalex3_header_descrambler) {
    g_curalex3_header_descrambler(header);
    return;
  }
  // The engine runs on one thread; the table is read once per path.
  static std::string loadedPath;
  static std::optional<Curalex3ByteTable> loaded;
  static bool tried = false;
  const std::string path = Curalex3HeaderTablePath();
  if (!tried || path != loadedPath) {
    loaded = ReadCuralex3HeaderTable(path);
    loadedPath = path;
    tried = true;
  }
  if (!loaded) return;
  for (uint8_t& b : header) b = (*loaded)[b];
}

void ReadCuralex3Header(std::istream& in, Curalex3Header& header) {
  std::array<uint8_t, Curalex3Header::kSize> raw{};
  in.read(reinterpret_cast<char*>(raw.data()), raw.size());
  if (static_cast<size_t>(in.gcount()) != raw.size()) in.setstate(std::ios::failbit);
  DescrambleCuralex3Header(raw);

  ByteView view(raw.data(), raw.size());
  std::memcpy(header.magic, raw.data() + 0, sizeof header.magic);
  std::memcpy(header.unknown4, raw.data() + 4, sizeof header.unknown4);
  header.number = view.U32LE(8).value_or(0);
  std::memcpy(header.title, raw.data() + 12, sizeof header.title);
  std::memcpy(header.unknown268, raw.data() + 268, sizeof header.unknown268);

  // The magic is zero-terminated text; bounded to its own four bytes.
  if (std::memcmp(header.magic, "qmx", 4) != 0) return;
  // The container's tables begin at byte 1748.
  in.seekg(1748, std::ios::beg);
  if (!in) in.setstate(std::ios::failbit);
}

bool DetectCuralex3(const char* path, std::string& title) {
  if (path == nullptr) return false;
  std::optional<std::string> file = FindFile(path);
  if (!file) return false;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return false;
  Curalex3Header header;
  ReadCuralex3Header(in, header);
  if (in.fail()) return false;
  if (std::memcmp(header.magic, "qmx", 4) != 0 || header.number != 1) return false;
  // The title ends at its first zero byte, or fills the whole field.
  std::string_view sjis(header.title, sizeof header.title);
  sjis = sjis.substr(0, sjis.find('\0'));
  CodePageToUtf8(sjis, title, Cp932);
  return true;
}

// ---------------------------------------------------------------------------

bool FindPromedicaIndexFile(const std::string& folder, std::string& indexPath) {
  std::optional<std::string> file = FindFile(folder + "/DATA/PMHON/ZEN001.IDX");
  if (!file) return false;
  indexPath = *file;
  return true;
}

bool DetectPromedica3(const char* folder, std::string& title, std::string& indexFilePath) {
  indexFilePath.clear();
  if (folder == nullptr) return false;
  if (!FindPromedicaIndexFile(folder, indexFilePath)) return false;
  title = "プロメディカ ver.3";
  return true;
}

bool ReadEdicListFile(E_DIC_LST_INFO& info, const std::string& path) {
  info.loaded = false;
  std::optional<std::string> file = FindFile(path);
  if (!file) return false;
  std::string head;
  uint64_t size = 0;
  if (!ReadFileStart(*file, 32, head, size) || head.size() < 32) return false;
  ByteView view(head);
  // Header words at bytes 8-27; the first eight bytes are not kept.
  info.entryRefBase = view.U32LE(8).value_or(0);
  info.recordCount = view.U32LE(12).value_or(0);
  info.recordSize = view.U32LE(16).value_or(0);
  info.headwordLength = view.U32LE(20).value_or(0);
  info.secondLength = view.U32LE(24).value_or(0);
  info.loaded = true;
  return true;
}

bool DetectEDic(const char* folder, std::string& title, std::string& listFilePath) {
  if (folder == nullptr) return false;
  std::string list = std::string(folder) + "/LST/ALL1.LST";
  E_DIC_LST_INFO info;
  if (!ReadEdicListFile(info, list)) return false;
  title = "E-DIC";
  listFilePath = platform::ResolvedOrSame(list);
  return true;
}

// ---------------------------------------------------------------------------

namespace {

struct RW_ID_NAME {
  int32_t id;
  const char* name;  // code page 932
};

// Ids of Roboword dictionaries and their titles, in the product's order (not
// sorted); the titles are Shift-JIS bytes, their text in the comments.
constexpr RW_ID_NAME kRobowordTitleTable[] = {
    {0x1001, "\x8EO\x8F\xC8\x93\xB0\x83" "f\x83" "C\x83\x8A\x81[\x83R\x83\x93\x83T\x83" "C\x83X\x89p\x98" "a\x8E\xAB\x8F\x91"},  // 三省堂デイリーコンサイス英和辞書
    {0x1002, "\x8EO\x8F\xC8\x93\xB0\x83" "f\x83" "C\x83\x8A\x81[\x83R\x83\x93\x83T\x83" "C\x83X\x98" "a\x89p\x8E\xAB\x8F\x91"},  // 三省堂デイリーコンサイス和英辞書
    {0x1003, "\x8Bg\x97\xD1\x92\x86\x93\xFA\x8E\xAB\x8F\x91"},  // 吉林中日辞書
    {0x1004, "\x8Bg\x97\xD1\x93\xFA\x92\x86\x8E\xAB\x8F\x91"},  // 吉林日中辞書
    {0x1009, "\x92m\x8D\xE0\x96|\x96\xF3\x8C\xA4\x8B\x86\x8F\x8A \x90\xEA\x96\xE5\x97p\x8C\xEA\x95W\x8F\x80\x94\xC5 \x89p\x98" "a\x8E\xAB\x8F\x91"},  // 知財翻訳研究所 専門用語標準版 英和辞書
    {0x100A, "\x92m\x8D\xE0\x96|\x96\xF3\x8C\xA4\x8B\x86\x8F\x8A \x90\xEA\x96\xE5\x97p\x8C\xEA\x83v\x83\x8D\x94\xC5 \x89p\x98" "a\x8E\xAB\x8F\x91"},  // 知財翻訳研究所 専門用語プロ版 英和辞書
    {0x100B, "\x92m\x8D\xE0\x96|\x96\xF3\x8C\xA4\x8B\x86\x8F\x8A \x90\xEA\x96\xE5\x97p\x8C\xEA\x95W\x8F\x80\x94\xC5 \x98" "a\x89p\x8E\xAB\x8F\x91"},  // 知財翻訳研究所 専門用語標準版 和英辞書
    {0x100C, "\x92m\x8D\xE0\x96|\x96\xF3\x8C\xA4\x8B\x86\x8F\x8A \x90\xEA\x96\xE5\x97p\x8C\xEA\x83v\x83\x8D\x94\xC5 \x98" "a\x89p\x8E\xAB\x8F\x91"},  // 知財翻訳研究所 専門用語プロ版 和英辞書
    {0x100D, "\x89p\x98" "a\x8E\xAB\x8F\x91"},  // 英和辞書
    {0x100E, "\x95x\x8Em\x92\xCA\x89p\x98" "a\x8E\xAB\x93T"},  // 富士通英和辞典
    {0x100F, "\x95x\x8Em\x92\xCA\x98" "a\x89p\x8E\xAB\x93T"},  // 富士通和英辞典
    {0x1011, "\x8EO\x8F\xC8\x93\xB0\x83" "f\x83" "C\x83\x8A\x81[\x83R\x83\x93\x83T\x83" "C\x83X\x8D\x91\x8C\xEA\x8E\xAB\x93T"},  // 三省堂デイリーコンサイス国語辞典
    {0x1013, "\x8EO\x8F\xC8\x93\xB0 \x90V\x96\xBE\x89\xF0\x8D\x91\x8C\xEA\x8E\xAB\x93T \x91\xE6\x8C\xDC\x94\xC5"},  // 三省堂 新明解国語辞典 第五版
    {0x108C, "\x8A\xE2\x94g\x8D\x91\x8C\xEA\x8E\xAB\x93T \x91\xE6\x82U\x94\xC5"},  // 岩波国語辞典 第６版
    {0x1101, "\x81i\x89p\x81\xA8\x95\xA7\x81jLarousse PLC Harrap's Shorter English-French"},  // （英→仏）Larousse PLC Harrap's Shorter English-French
    {0x1102, "\x81i\x95\xA7\x81\xA8\x89p\x81jLarousse PLC Harrap's Shorter French-English"},  // （仏→英）Larousse PLC Harrap's Shorter French-English
    {0x1103, "\x81i\x89p\x81\xA8\x95\xA7\x81jLarousse PLC Harrap's Science Dictionary English-French"},  // （英→仏）Larousse PLC Harrap's Science Dictionary English-French
    {0x1104, "\x81i\x95\xA7\x81\xA8\x89p\x81jLarousse PLC Harrap's Science Dictionary French-English"},  // （仏→英）Larousse PLC Harrap's Science Dictionary French-English
    {0x1105, "\x81i\x89p\x81\xA8\x95\xA7\x81jLarousse PLC Harrap's Business Dictionary English-French"},  // （英→仏）Larousse PLC Harrap's Business Dictionary English-French
    {0x1106, "\x81i\x95\xA7\x81\xA8\x89p\x81jLarousse PLC Harrap's Business Dictionary French-English"},  // （仏→英）Larousse PLC Harrap's Business Dictionary French-English
    {0x1107, "\x81i\x89p\x81\xA8\x93\xC6\x81jOscar Brandstetter Compact Dictionary of Exact Science and Techonology English-German"},  // （英→独）Oscar Brandstetter Compact Dictionary of Exact Science and Techonology English-German
    {0x1108, "\x81i\x93\xC6\x81\xA8\x89p\x81jOscar Brandstetter Compact Dictionary of Exact Science and Techonology German-English"},  // （独→英）Oscar Brandstetter Compact Dictionary of Exact Science and Techonology German-English
    {0x1109, "\x81i\x89p\x81\xA8\x93\xC6\x81jLarousse PLC Harrap's Concise English-German"},  // （英→独）Larousse PLC Harrap's Concise English-German
    {0x110A, "\x81i\x93\xC6\x81\xA8\x89p\x81jLarousse PLC Harrap's Concise German-English"},  // （独→英）Larousse PLC Harrap's Concise German-English
    {0x110B, "\x81i\x89p\x81\xA8\x90\xBC\x81jGrupo Anaya Dictionary English-Spanish"},  // （英→西）Grupo Anaya Dictionary English-Spanish
    {0x110C, "\x81i\x90\xBC\x81\xA8\x89p\x81jGrupo Anaya Dictionay Spanish-English"},  // （西→英）Grupo Anaya Dictionay Spanish-English
    {0x110D, "\x81i\x89p\x81\xA8\x88\xC9\x81jNicola Zanichelli Compact Dictionary English-Italian"},  // （英→伊）Nicola Zanichelli Compact Dictionary English-Italian
    {0x110E, "\x81i\x88\xC9\x81\xA8\x89p\x81jNicola Zanichelli Compact Dictionary Italian-English"},  // （伊→英）Nicola Zanichelli Compact Dictionary Italian-English
    {0x110F, "Nicola Zanichelli 5 Language Dictionary"},  // Nicola Zanichelli 5 Language Dictionary
    {0x1110, "\x81i\x89p\x81\xA8\x83I\x83\x89\x83\x93\x83_\x81jWolters-Noordhoff Dictionary English-Dutch"},  // （英→オランダ）Wolters-Noordhoff Dictionary English-Dutch
    {0x1111, "\x81i\x83I\x83\x89\x83\x93\x83_\x81\xA8\x89p\x81jWolters-Noordhoff Dictionary Dutch-English"},  // （オランダ→英）Wolters-Noordhoff Dictionary Dutch-English
    {0x1112, "\x81i\x89p\x81\xA8\x83m\x83\x8B\x83" "E\x83" "F\x81[\x81jKunnskapsforlaget Dictionary English-Norwegian"},  // （英→ノルウェー）Kunnskapsforlaget Dictionary English-Norwegian
    {0x1113, "\x81i\x83m\x83\x8B\x83" "E\x83" "F\x81[\x81\xA8\x89p\x81jKunnskapsforlaget Dictionary Norwegian-English"},  // （ノルウェー→英）Kunnskapsforlaget Dictionary Norwegian-English
    {0x1114, "\x81i\x89p\x81\xA8\x83X\x83" "E\x83" "F\x81[\x83" "f\x83\x93\x81jEsselte Studium Dictionary English-Swedish"},  // （英→スウェーデン）Esselte Studium Dictionary English-Swedish
    {0x1115, "\x81i\x83X\x83" "E\x83" "F\x81[\x83" "f\x83\x93\x81\xA8\x89p\x81jEsselte Studium Dictionary Swedish-English"},  // （スウェーデン→英）Esselte Studium Dictionary Swedish-English
    {0x1116, "\x81i\x89p\x81\xA8\x83t\x83" "B\x83\x93\x83\x89\x83\x93\x83h\x81jWerner Soderstrom Osakeyhtio Dictionary English-Finnish"},  // （英→フィンランド）Werner Soderstrom Osakeyhtio Dictionary English-Finnish
    {0x1117, "\x81i\x83t\x83" "B\x83\x93\x83\x89\x83\x93\x83h\x81\xA8\x89p\x81jWerner Soderstrom Osakeyhtio Dictionary Finnish-English"},  // （フィンランド→英）Werner Soderstrom Osakeyhtio Dictionary Finnish-English
    {0x1118, "\x81i\x89p\x81\xA8\x83" "f\x83\x93\x83}\x81[\x83N\x81jGyldendal Publishing Dictionary English-Danish"},  // （英→デンマーク）Gyldendal Publishing Dictionary English-Danish
    {0x1119, "\x81i\x83" "f\x83\x93\x83}\x81[\x83N\x81\xA8\x89p\x81jGyldendal Publishing Dictionary Danish-English"},  // （デンマーク→英）Gyldendal Publishing Dictionary Danish-English
    {0x111A, "\x81i\x89p\x81\xA8\x89p\x81jNTC Publishing Group NTC's American Idioms Dictionary"},  // （英→英）NTC Publishing Group NTC's American Idioms Dictionary
    {0x111B, "\x8EO\x8F" "C\x8E\xD0 \x89\xC8\x8Aw\x8BZ\x8Fp\x97p\x8C\xEA\x8E\xAB\x93T"},  // 三修社 科学技術用語辞典
    {0x111C, "\x81i\x89p\x81\xA8\x98" "a\x81j\x8EO\x8F" "C\x8E\xD0 \x89p\x98" "a\x8E\xAB\x93T"},  // （英→和）三修社 英和辞典
    {0x111D, "\x81i\x98" "a\x81\xA8\x89p\x81j\x8EO\x8F" "C\x8E\xD0 \x98" "a\x89p\x8E\xAB\x93T"},  // （和→英）三修社 和英辞典
    {0x111E, "\x8C\xA4\x8B\x86\x8E\xD0 \x89p\x98" "a\x92\x86\x8E\xAB\x93T \x91\xE6\x82T\x94\xC5"},  // 研究社 英和中辞典 第５版
    {0x111F, "\x81i\x98" "a\x81\xA8\x89p\x81j\x8C\xA4\x8B\x86\x8E\xD0 \x98" "a\x89p\x92\x86\x8E\xAB\x93T \x91\xE6\x82R\x94\xC5"},  // （和→英）研究社 和英中辞典 第３版
    {0x1120, "\x81i\x89p\x81\xA8\x92\x86\x81j\x8C\xBB\x91\xE3\x8E\xD0 \x89p\x92\x86\x8E\xAB\x93T"},  // （英→中）現代社 英中辞典
    {0x1121, "\x81i\x92\x86\x81\xA8\x89p\x81j\x8C\xBB\x91\xE3\x8E\xD0 \x92\x86\x89p\x8E\xAB\x93T"},  // （中→英）現代社 中英辞典
    {0x1122, "\x8EO\x8F" "C\x8E\xD0 \x83" "A\x83N\x83Z\x83X\x93\xC6\x98" "a\x8E\xAB\x93T"},  // 三修社 アクセス独和辞典
    {0x1123, "\x8EO\x8F" "C\x8E\xD0 \x83" "A\x83N\x83Z\x83X\x98" "a\x93\xC6\x8E\xAB\x93T"},  // 三修社 アクセス和独辞典
    {0x1126, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x89p\x98" "a\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82U\x94\xC5"},  // 研究社　新英和中辞典　第６版
    {0x1127, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x98" "a\x89p\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82S\x94\xC5"},  // 研究社　新和英中辞典　第４版
    {0x1128, "\x8C\xA4\x8B\x86\x8E\xD0 \x83\x8A\x81[\x83_\x81[\x83Y\x89p\x98" "a\x8E\xAB\x93T"},  // 研究社 リーダーズ英和辞典
    {0x1129, "\x8C\xA4\x8B\x86\x8E\xD0 \x83\x8A\x81[\x83_\x81[\x83Y\x83v\x83\x89\x83X\x89p\x98" "a\x8E\xAB\x93T"},  // 研究社 リーダーズプラス英和辞典
    {0x112B, "Longman Interactive American Dictionary"},  // Longman Interactive American Dictionary
    {0x112E, "Oxford Compact English Dictionary"},  // Oxford Compact English Dictionary
    {0x1130, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x83\x8A\x81[\x83_\x81[\x83Y\x89p\x98" "a\x8E\xAB\x93T \x91\xE6\x82Q\x94\xC5"},  // 研究社　リーダーズ英和辞典 第２版
    {0x1131, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x83\x8A\x81[\x83_\x81[\x83Y\x81" "E\x83v\x83\x89\x83X\x89p\x98" "a\x8E\xAB\x93T"},  // 研究社　リーダーズ・プラス英和辞典
    {0x1132, "\x81i\x89p\x81\xA8\x93\xFA\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （英→日）ノヴァ専門用語辞典
    {0x1133, "\x81i\x93\xFA\x81\xA8\x89p\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （日→英）ノヴァ専門用語辞典
    {0x1134, "\x81i\x89p\x81\xA8\x92\x86\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （英→中）ノヴァ専門用語辞典
    {0x1135, "\x81i\x92\x86\x81\xA8\x89p\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （中→英）ノヴァ専門用語辞典
    {0x1136, "\x81i\x92\x86\x81\xA8\x93\xFA\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （中→日）ノヴァ専門用語辞典
    {0x1137, "\x81i\x93\xFA\x81\xA8\x92\x86\x81j\x83m\x83\x94\x83@\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // （日→中）ノヴァ専門用語辞典
    {0x1138, "\x83" "A\x83X\x83L\x81[ \x83" "f\x83W\x83^\x83\x8B\x97p\x8C\xEA\x8E\xAB\x93T"},  // アスキー デジタル用語辞典
    {0x2000, "\x89" "F\x92\x88\x8AJ\x94\xAD\x8E\x96\x8B\xC6\x92" "c \x89" "F\x92\x88\x89\xC8\x8Aw\x97p\x8C\xEA \x89p\x98" "a"},  // 宇宙開発事業団 宇宙科学用語 英和
    {0x2001, "\x89" "F\x92\x88\x8AJ\x94\xAD\x8E\x96\x8B\xC6\x92" "c \x89" "F\x92\x88\x89\xC8\x8Aw\x97p\x8C\xEA \x98" "a\x89p"},  // 宇宙開発事業団 宇宙科学用語 和英
    {0x2002, "\x83\x89\x83" "C\x83t\x83T\x83" "C\x83G\x83\x93\x83X\x8E\xAB\x8F\x91\x82R \x89p\x98" "a"},  // ライフサイエンス辞書３ 英和
    {0x2003, "\x83\x89\x83" "C\x83t\x83T\x83" "C\x83G\x83\x93\x83X\x8E\xAB\x8F\x91\x82R \x98" "a\x89p"},  // ライフサイエンス辞書３ 和英
    {0x2004, "\x89p\x98" "a\x88\xE3\x8Aw\x97p\x8C\xEA\x8FW"},  // 英和医学用語集
    {0x2005, "\x83\x89\x83" "C\x83t\x83T\x83" "C\x83G\x83\x93\x83X\x8E\xAB\x8F\x91\x82S \x89p\x98" "a"},  // ライフサイエンス辞書４ 英和
    {0x2006, "\x83\x89\x83" "C\x83t\x83T\x83" "C\x83G\x83\x93\x83X\x8E\xAB\x8F\x91\x82S \x98" "a\x89p"},  // ライフサイエンス辞書４ 和英
    {0x2007, "EDICT Japanese-English Dictionary"},  // EDICT Japanese-English Dictionary
    {0xE001, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x89p\x98" "a\x8E\xAB\x8F\x91"},  // ロボワード標準 英和辞書
    {0xE002, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x98" "a\x89p\x8E\xAB\x8F\x91"},  // ロボワード標準 和英辞書
    {0xE003, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x89p\x92\x86\x8E\xAB\x8F\x91\x81i\x8A\xC8\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 英中辞書（簡体字）
    {0xE004, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x92\x86\x89p\x8E\xAB\x8F\x91\x81i\x8A\xC8\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 中英辞書（簡体字）
    {0xE005, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x89p\x92\x86\x8E\xAB\x8F\x91\x81i\x94\xC9\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 英中辞書（繁体字）
    {0xE006, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x92\x86\x89p\x8E\xAB\x8F\x91\x81i\x94\xC9\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 中英辞書（繁体字）
    {0xE007, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x92\x86\x93\xFA\x8E\xAB\x8F\x91\x81i\x8A\xC8\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 中日辞書（簡体字）
    {0xE008, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x93\xFA\x92\x86\x8E\xAB\x8F\x91\x81i\x8A\xC8\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 日中辞書（簡体字）
    {0xE009, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x92\x86\x93\xFA\x8E\xAB\x8F\x91\x81i\x94\xC9\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 中日辞書（繁体字）
    {0xE00A, "\x83\x8D\x83{\x83\x8F\x81[\x83h\x95W\x8F\x80 \x93\xFA\x92\x86\x8E\xAB\x8F\x91\x81i\x94\xC9\x91\xCC\x8E\x9A\x81j"},  // ロボワード標準 日中辞書（繁体字）
    {0xE201, "\x95\xA7\x98" "a"},  // 仏和
    {0xE202, "\x93\xC6\x98" "a"},  // 独和
    {0xE203, "\x90\xBC\x98" "a"},  // 西和
    {0xE206, "\x8A\xC8\x91\xCC\x92\x86\x93\xFA"},  // 簡体中日
    {0xE207, "\x94\xC9\x91\xCC\x92\x86\x93\xFA"},  // 繁体中日
    {0xE286, "\x8A\xC8\x91\xCC\x93\xFA\x92\x86"},  // 簡体日中
    {0xE287, "\x94\xC9\x91\xCC\x93\xFA\x92\x86"},  // 繁体日中
    {0x108F, "\x89p\x8E\xAB\x98Y"},  // 英辞郎
    {0x1094, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x91\xE5\x8E\xAB\x93T \x89\xFC\x92\xF9\x91\xE6\x82T\x94\xC5"},  // ステッドマン医学大辞典 改訂第５版
    {0x1095, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x91\xE5\x8E\xAB\x93T \x89\xFC\x92\xF9\x91\xE6\x82T\x94\xC5"},  // ステッドマン医学大辞典 改訂第５版
    {0x1097, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x91\xE5\x8E\xAB\x93T \x89\xFC\x92\xF9\x91\xE6\x82T\x94\xC5"},  // ステッドマン医学大辞典 改訂第５版
    {0x1139, "(\x89p\x81\xA8\x93\xFA)\x83N\x83\x8D\x83X\x83\x89\x83\x93\x83Q\x81[\x83W\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // (英→日)クロスランゲージ専門用語辞典
    {0x1140, "(\x93\xFA\x81\xA8\x89p)\x83N\x83\x8D\x83X\x83\x89\x83\x93\x83Q\x81[\x83W\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // (日→英)クロスランゲージ専門用語辞典
    {0x2010, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x97\xAA\x8C\xEA\x8E\xAB\x93T"},  // ステッドマン医学略語辞典
    {0x201B, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x89p\x98" "a\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82V\x94\xC5"},  // 研究社　新英和中辞典　第７版
    {0x201A, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x98" "a\x89p\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82T\x94\xC5"},  // 研究社　新和英中辞典　第５版
    {0x4002, "\x89p\x8E\xAB\x98Y Ver.89"},  // 英辞郎 Ver.89
    {0x4003, "\x89p\x8E\xAB\x98Y Ver.90"},  // 英辞郎 Ver.90
    {0x4004, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x89p\x98" "a\x83\x8A\x83g\x83\x8B\x8E\xAB\x93T"},  // 研究社　新英和リトル辞典
    {0x4005, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x98" "a\x89p\x83\x8A\x83g\x83\x8B\x8E\xAB\x93T"},  // 研究社　新和英リトル辞典
    {0x4006, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x81[\x97p\x8C\xEA\x8E\xAB\x93T"},  // 研究社　コンピューター用語辞典
    {0x121D, "\x89p\x93\xFA\x95\xB6\x8F\xCD\x96|\x96\xF3"},  // 英日文章翻訳
    {0x121E, "\x93\xFA\x89p\x95\xB6\x8F\xCD\x96|\x96\xF3"},  // 日英文章翻訳
    {0x5001, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x98" "a\x89p\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82T\x94\xC5"},  // 研究社　新和英中辞典　第５版
    {0x5002, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x90V\x89p\x98" "a\x92\x86\x8E\xAB\x93T\x81@\x91\xE6\x82V\x94\xC5"},  // 研究社　新英和中辞典　第７版
    {0x5005, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x83R\x83\x93\x83s\x83\x85\x81[\x83^\x81[\x97p\x8C\xEA\x8E\xAB\x93T"},  // 研究社　コンピューター用語辞典
    {0x5006, "\x8EO\x8F\xC8\x93\xB0\x81@\x90V\x96\xBE\x89\xF0\x8D\x91\x8C\xEA\x8E\xAB\x93T\x81@\x91\xE6\x82U\x94\xC5"},  // 三省堂　新明解国語辞典　第６版
    {0x5007, "\x8EO\x8F\xC8\x93\xB0 \x83R\x83\x93\x83T\x83" "C\x83X\x83J\x83^\x83J\x83i\x8C\xEA\x8E\xAB\x93T \x91\xE6\x82R\x94\xC5"},  // 三省堂 コンサイスカタカナ語辞典 第３版
    {0x5008, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x83r\x83W\x83l\x83X\x89p\x98" "a\x8E\xAB\x93T"},  // 研究社　ビジネス英和辞典
    {0x5009, "\x8C\xA4\x8B\x86\x8E\xD0\x81@\x97\x9D\x89\xBB\x8Aw\x89p\x98" "a\x8E\xAB\x93T"},  // 研究社　理化学英和辞典
    {0x500A, "\x89p\x93\xFA \x83N\x83\x8D\x83X\x83\x89\x83\x93\x83Q\x81[\x83W\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // 英日 クロスランゲージ専門用語辞典
    {0x500B, "\x93\xFA\x89p \x83N\x83\x8D\x83X\x83\x89\x83\x93\x83Q\x81[\x83W\x90\xEA\x96\xE5\x97p\x8C\xEA\x8E\xAB\x93T"},  // 日英 クロスランゲージ専門用語辞典
    {0x2011, "\x88\xE3\x8Aw\x89p\x8C\xEA\x8E\xC0\x97p\x8C\xEA\x96@\x8E\xAB\x93T"},  // 医学英語実用語法辞典
    {0x2012, "\x88\xE3\x8Aw\x89p\x8C\xEA\x8E\xC0\x97p\x8C\xEA\x96@\x8E\xAB\x93T\x97\xE1\x95\xB6\x8E\xAB\x8F\x91"},  // 医学英語実用語法辞典例文辞書
    {0x5020, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x91\xE5\x8E\xAB\x93T \x89\xFC\x92\xF9\x91\xE6\x82U\x94\xC5"},  // ステッドマン医学大辞典 改訂第６版
    {0x5021, "\x83X\x83" "e\x83" "b\x83h\x83}\x83\x93\x88\xE3\x8Aw\x97\xAA\x8C\xEA\x8E\xAB\x93T"},  // ステッドマン医学略語辞典
    {-1, ""},  // end mark
};

}  // namespace

bool GetRobowordTitle(int32_t id, std::string& title) {
  for (const RW_ID_NAME& row : kRobowordTitleTable) {
    if (row.id == -1) break;
    if (row.id == id) {
      title = row.name;
      return true;
    }
  }
  title = "RW";
  return false;
}

bool DetectRoboword(const char* path, std::string& title) {
  if (path == nullptr) return false;
  std::optional<std::string> file = FindFile(path);
  if (!file) return false;
  std::string head;
  uint64_t size = 0;
  // The dictionary header is 384 bytes; the probe needs its first 16.
  if (!ReadFileStart(*file, 16, head, size) || size < 384 || head.size() < 16) return false;
  ByteView view(head);
  if (head.compare(0, 8, "RWDICV40") != 0) return false;
  // Bytes 12-15: the Roboword dictionary id, u32 LE.
  uint32_t rwId = view.U32LE(12).value_or(0);
  std::string sjis;
  GetRobowordTitle(static_cast<int32_t>(rwId), sjis);
  // Every probe title is UTF-8 on this platform (its "ANSI" code page).
  CodePageToUtf8(sjis, title, Cp932);
  return true;
}

// ---------------------------------------------------------------------------

namespace {

struct CobuildVolume {
  const char* code;     // small letters
  const char* capital;  // capitals
  const char* title;
};

// The title is more than a label: the reader offers its keyword index only
// to "COBUILD English Dictionary".
constexpr CobuildVolume kCobuildVolumes[] = {
    {"en-cc3", "EN-CC3", "COBUILD English Dictionary"},
    {"en-cgr", "EN-CGR", "COBUILD English Grammar"},
    {"en-cth", "EN-CTH", "COBUILD Thesaurus"},
    {"en-cus", "EN-CUS", "COBUILD English Usage"},
    {"en-cwb", "EN-CWB", "COBUILD English Wordbank"},
    {"hcp_en-cc3", "HCP_EN-CC3", "COBUILD English Dictionary"},
    {"hcp_en-grm", "HCP_EN-GRM", "COBUILD English Grammar"},
    {"hcp_en-gth", "HCP_EN-GTH", "COBUILD Thesaurus"},
    {"hcp_en-usg", "HCP_EN-USG", "COBUILD English Usage"},
    {"hcp_en-cc5", "HCP_EN-CC5", "COBUILD English Dictionary"},
    {"hcp_en-wbk", "HCP_EN-WBK", "COBUILD English Wordbank"},
};

}  // namespace

bool DetectCobuild(const std::string& path, std::string& title) {
  if (!FileThere(path)) return false;
  title.clear();
  std::string_view p(path);
  size_t slash = p.rfind('/');
  std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view base = name.substr(0, dot);
  for (const CobuildVolume& v : kCobuildVolumes) {
    if (base == v.code || base == v.capital) {
      title = v.title;
      return true;
    }
  }
  return false;
}
