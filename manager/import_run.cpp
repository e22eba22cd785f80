/*
 * Carries out an import request in two stages, reading and writing, and turns each way it can end
 * into an ImportOutcome. RunImport picks between two paths: the conversion of an Eijiro list to a
 * binary dictionary, which does both stages in one call, and the general path, where ReadSource
 * fills an item list that a writer then takes. Both paths end in the host's Register, which is
 * reached after a successful write and never before. The small functions between them describe a
 * source by its folder name, files, size and encoding, and ReadSource uses two of them itself.
 */
#include "manager/import_run.h"

#include <algorithm>
#include <exception>

#include "dictionary/file_helpers.h"
#include "platform/path.h"
#include "readers/discovery.h"
#include "userdic/binary_dic_writer.h"
#include "userdic/eijiro_import.h"
#include "userdic/jamming_import.h"
#include "userdic/import_text.h"
#include "userdic/tsv_import.h"

namespace {

// The format of the dictionary the import writes, as the host's table names it.
std::string FormatWritten(const ImportRunHost& host, FormatCapability kind) {
  return std::string(FormatNameWith(host.Formats(), kind));
}

// A false result means the source could not be read. A refusal by the user returns true with
// `cancelled` set, so the caller must test both, the result first.
bool ReadSource(const ImportRequest& request, std::vector<VRTextItem>& items, ImportRunHost& host,
                const TextDicProgress& progress, bool& cancelled) {
  const char* path = request.sourcePath.c_str();
  switch (request.sourceKind) {
    case ImportSourceKind::kJamming:
      host.ShowStep(u"Jamming形式のデータをインポートしています...");
      return ImportJammingFiles(ListJammingFiles(request.sourcePath), items, progress);
    case ImportSourceKind::kEijiro:
      host.ShowStep(u"辞郎形式のデータをインポートしています...");
      return ImportEijiroText(path, items, request.removeReadings, progress);
    case ImportSourceKind::kTabSeparated:
      host.ShowStep(u"タブ区切りテキストのデータをインポートしています...");
    {
      const TextEncoding encoding = TabSeparatedEncoding(request.encodingChoice);
      size_t undecodable = 0;
      bool readsAsUtf8 = false;
      if (!ImportTabSeparatedText(path, items, encoding, progress, &undecodable, &readsAsUtf8)) return false;
      // Either sign alone is enough to ask: UTF-8 text can decode in another encoding without one
      // bad character, giving a count of 0 and still the wrong text.
      if ((undecodable > 0 || readsAsUtf8) && !host.AcceptUndecodable(undecodable, encoding, readsAsUtf8)) {
        cancelled = true;
      }
      return true;
    }
    case ImportSourceKind::kTextDic:
      host.ShowStep(u"Vocabrineテキスト形式のデータをインポートしています...");
      // Checked when chosen, the file may still have gone since.
      return ParseTextDicFile(path, items, progress);
  }
  return false;
}

// A dictionary that is listed already counts as done, since the list holds it either way. A result
// not named here becomes kNotRegistered.
ImportOutcome Registered(AddResult result) {
  switch (result) {
    case AddResult::kAdded:
    case AddResult::kAlreadyListed:
      return ImportOutcome::kDone;
    case AddResult::kListFull:
    case AddResult::kPathTooLong:
    case AddResult::kNotSaved:
      return ImportOutcome::kListRefused;
    default:
      return ImportOutcome::kNotRegistered;
  }
}

}  // namespace

bool IsJammingDataFolder(const std::string& folder) {
  // The colon covers a drive-relative path: in "c:DATA" the cut is at 1 and the comparison starts
  // at 2. With a trailing slash the last component is empty, so "/cd/DATA/" is refused.
  const size_t cut = folder.find_last_of("/\\:");
  return folder.compare(cut == std::string::npos ? 0 : cut + 1, std::string::npos, "DATA") == 0;
}

std::vector<std::string> ListJammingFiles(const std::string& folder) {
  return ListFilesMatching(folder, "*.txt");
}

uint64_t MeasureImportSource(ImportSourceKind kind, const std::string& path) {
  if (kind != ImportSourceKind::kJamming) {
    const int64_t size = GetFileSizeA(path.c_str());
    return size < 0 ? UINT64_MAX : static_cast<uint64_t>(size);
  }
  uint64_t total = 0;
  for (const std::string& file : ListJammingFiles(path)) {
    // The clamp must come before the cast: a negative size turned unsigned would wrap to a huge
    // number and spoil the sum.
    total += static_cast<uint64_t>(std::max<int64_t>(GetFileSizeA(file.c_str()), 0));
  }
  return total;
}

bool LooksLikeUtf8Source(const std::string& path) {
  ImportTextReader reader;
  if (!reader.Open(path)) return false;
  // A byte-order mark settles the question alone; the sample is judged only when there is none.
  if (reader.SkipByteOrderMark() != ImportTextReader::ByteOrderMark::kNone) return true;
  return reader.IsUtf8Sample();
}

TextEncoding TabSeparatedEncoding(int choice) {
  switch (choice) {
    case 1:
      return Cp1252;
    case 2:
      return Utf8;
    default:
      return Cp932;
  }
}

ImportOutcome RunImport(const ImportRequest& request, ImportRunHost& host,
                        const TextDicProgress& progress) {
  if (request.name.empty()) return ImportOutcome::kNoName;
  const std::string name = WideToUtf8(request.name);
  // The binary writers are given the target folder, but the list needs the data file inside it, so
  // both paths are kept.
  const std::string binaryPath = BinaryDicDataPath(request.targetPath);

  // The largest sources stream: an Eijiro list into a binary dictionary.
  if (request.sourceKind == ImportSourceKind::kEijiro && request.binaryTarget) {
    host.ShowStep(u"辞郎形式のデータをインポートしています...");
    bool converted = false;
    bool notWritten = false;
    try {
      converted = ConvertEijiroToBinaryDic(request.sourcePath.c_str(), request.removeReadings, name.c_str(),
                                           nullptr, request.targetPath.c_str(), progress, &notWritten);
    } catch (const std::exception&) {
      converted = false;
    }
    // `notWritten` starts false, so a failure or exception that leaves it unset is reported as a
    // source that could not be read.
    if (!converted) return notWritten ? ImportOutcome::kWriteFailed : ImportOutcome::kImportFailed;
    const std::string format = FormatWritten(host, &FormatCapabilities::importedBinary);
    return Registered(host.Register(request.name, format, binaryPath, std::nullopt));
  }

  std::vector<VRTextItem> items;
  bool cancelled = false;
  try {
    if (!ReadSource(request, items, host, progress, cancelled)) return ImportOutcome::kImportFailed;
  } catch (const std::exception&) {
    return ImportOutcome::kImportFailed;
  }
  // Tested before a writer starts, so a refusal leaves the target as it was.
  if (cancelled) return ImportOutcome::kCancelled;

  bool written = false;
  std::string id;
  try {
    if (!request.binaryTarget) {
      host.ShowStep(u"Vocabrineテキスト形式で書き出しています...");
      // The writer hands back the dictionary's ID in `id`, which the registration below uses as
      // its code.
      written = WriteTextDicFile(name.c_str(), request.targetPath.c_str(), items, id, true, progress);
    } else {
      host.ShowStep(u"Vocabrineバイナリ形式で書き出しています...");
      written = WriteBinaryDic(name.c_str(), nullptr, request.targetPath.c_str(), items, progress);
    }
  } catch (const std::exception&) {
    written = false;
  }
  items = {};  // released before the registration opens the new dictionary
  if (!written) return ImportOutcome::kWriteFailed;
  if (!request.binaryTarget) {
    return Registered(
        host.Register(request.name, FormatWritten(host, &FormatCapabilities::userText), request.targetPath, id));
  }
  const std::string format = FormatWritten(host, &FormatCapabilities::importedBinary);
  return Registered(host.Register(request.name, format, binaryPath, std::nullopt));
}
