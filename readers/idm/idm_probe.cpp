/*
 * Decides which title type a folder holds by matching the end of its path and then checking that a
 * content file exists. One constant table drives this, and a row's index is its type number, so
 * the lookups by type are plain indexing. Detection tries three ways in a fixed order: the special
 * data folder, the grammar archives, then the installation folders. A path that matches one of the
 * first two is settled there, with or without its file.
 */
#include "readers/idm/idm_probe.h"

#include <string_view>

#include "common/string_utils.h"
#include "dictionary/file_helpers.h"

namespace {

using enum IdmRecognition;
using enum IdmTitleClass;

// One row per type, in type order.
constexpr IdmTypeRow kIdmTypes[kIdmTypeCount] = {
    {"Oxford ADVANCED LEARNER'S Dictionary 7th edition", "OALD7", "OALD7", nullptr, "/data", "/entry/files.skn",
     "TITLE", "TITLE", kInstallFolder, false, kOald7},
    {"Oxford Learner's THESAURUS", "Oxford Learner's THESAURUS", "Oxford Learner's Thesaurus", nullptr,
     "/olt1.data", "/fs.skn/files.skn", "TITLE", "TITLE", kInstallFolder, false, kOlt1},
    {"Oxford Collocations Dictionary", "Oxford Collocations Dictionary", "Oxford Collocations Dictionary", nullptr,
     "/ocoll2e.data", "/fs.skn/files.skn", "TEXTTITLE", "TEXTTITLE", kInstallFolder, false, kOcoll2e},
    {"LONGMAN Dictionary of Contemporary English", "LDOCE4v2", "", nullptr, "", "/entry/files.skn", "TITLE",
     "TITLE", kNever, false, IdmTitleClass::kNone},
    {"LONGMAN Dictionary of Contemporary English", "LDOCE5", "LDOCE5", nullptr, "/ldoce5.data",
     "/fs.skn/files.skn", "TITLE", "TEXTTITLE", kInstallFolder, false, kLdoce5},
    {"LONGMAN Advanced American Dictionary 2nd EDITION", "LAAD2", "Longman Advanced American Dictionary", nullptr,
     "/data", "/fs.skn/files.skn", "TEXTTITLE", "TEXTTITLE", kInstallFolder, false, kLaad2},
    {"CAMBRIDGE Advanced Learner's Dictionary SECOND EDITION", "CALD2", "cald2", nullptr, "/data",
     "/entry/files.skn", "CONTENT", "TITLE", kInstallFolder, false, kCald2},
    {"Cambridge Advanced Learner's Dictionary Third Edition", "CALD3", "CALD3", nullptr, "/cald3.data",
     "/fs.skn/files.skn", "TITLE", "TITLE", kInstallFolder, false, kCald3},
    {"MACMILLAN English DICTIONARY FOR ADVANCED LEARNERS Second Edition", "MED2",
     "Macmillan English Dictionary 2nd Edition", nullptr, "/data", "/fs.skn/files.skn", "CONTENT", "CONTENT",
     kInstallFolder, false, kMed2},
    {"Oxford ADVANCED LEARNER'S Dictionary 7th edition", "OALD7", "OALD7_2008", nullptr, "/data",
     "/entry/files.skn", "TITLE", "TITLE", kInstallFolder, true, kOald7},
    {"Oxford Advanced Learner's Dictionary 8th edition", "OALD8", "OALD8", nullptr, "", "/fs.skn/files.skn",
     "TITLE", "TEXTTITLE", kOald8Data, false, kOald8},
    {"CAMBRIDGE GRAMMER OF ENGLISH - A-Zs", "CGE - A-Zs", "CGE", "Cambridge Grammar of English/data/a_z.skn",
     "/data", "/a_z.skn/files.skn", "CONTENT", "CONTENT", kGrammarArchive, false, kCge},
    {"CAMBRIDGE GRAMMER OF ENGLISH - Chapters", "CGE - Chapters", "CGE",
     "Cambridge Grammar of English/data/chapter.skn", "/data", "/chapter.skn/files.skn", "CONTENT", "CONTENT",
     kGrammarArchive, false, kCge},
    {"CAMBRIDGE GRAMMER OF ENGLISH - Glossary", "CGE - Glossary", "CGE",
     "Cambridge Grammar of English/data/glossary.skn", "/data", "/glossary.skn/files.skn", "CONTENT", "CONTENT",
     kGrammarArchive, false, kCge},
};

// The tail of an OALD8 data folder, and the application bundle whose copy
// of it is not a title.
constexpr std::string_view kOald8DataFolder = "oald8.data";
constexpr std::string_view kOald8Bundle = "oald8.app";

// Whether path ends with "/" and then folder (without making that text:
// every probe tries each installed type).
bool EndsWithFolder(std::string_view path, std::string_view folder) {
  // The strict size test keeps the index in range and refuses a path that is just the folder name.
  // For "/x/abc" and "abc" the sizes are 6 and 3, so index 2 is checked and holds the "/". That
  // check keeps "/x/zabc" from matching.
  return path.size() > folder.size() && path[path.size() - folder.size() - 1] == '/' && EndsWith(path, folder);
}

// Writes the results only when the file exists, so a failed try leaves title and contentFile as
// they were. The index t is not checked here and must be below kIdmTypeCount; type may be null.
bool Found(uint32_t t, const std::string& content, std::string& title, std::string& contentFile,
           uint32_t* type) {
  if (!FileExistsA(content.c_str())) return false;
  title = kIdmTypes[t].displayTitle;
  contentFile = content;
  if (type) *type = t;
  return true;
}

}  // namespace

// The row belongs to the constant table, so the pointer stays valid while the program runs and
// must not be freed. Numbers past the table give null, which callers have to test.
const IdmTypeRow* GetIdmTypeRow(uint32_t type) {
  return type < kIdmTypeCount ? &kIdmTypes[type] : nullptr;
}

// The type is signed here, so a negative number is accepted: like one past the table, it falls
// back to "TITLE".
void GetTitleFieldName(int type, std::string& fieldName) {
  const IdmTypeRow* row = type >= 0 ? GetIdmTypeRow(static_cast<uint32_t>(type)) : nullptr;
  fieldName = row ? row->titleField : "TITLE";
}

// Kept apart from the title field because some rows name two different fields. The fallback is the
// same.
void GetHeadwordFieldName(int type, std::string& fieldName) {
  const IdmTypeRow* row = type >= 0 ? GetIdmTypeRow(static_cast<uint32_t>(type)) : nullptr;
  fieldName = row ? row->headwordField : "TITLE";
}

// On false, type holds kIdmNoType if it was given, while title and contentFile keep their old
// values. A null folder is answered with false.
bool DetectIDMType(const char* folder, std::string& title, std::string& contentFile,
                   uint32_t* type) {
  if (type) *type = kIdmNoType;
  if (folder == nullptr) return false;
  // No trailing slash is stripped, and the matches below look at the end of the path, so "/x/abc/"
  // is not recognised as the folder "abc".
  const std::string p(folder);
  // OALD8: its data folder; the copy inside the application bundle is not a
  // title. No other type is tried for such a path.
  if (EndsWith(p, kOald8DataFolder)) {
    // The bundle name is looked for anywhere in the path, since the data folder may lie several
    // levels below it.
    if (p.find(kOald8Bundle) != std::string::npos) return false;
    for (uint32_t t = 0; t < kIdmTypeCount; ++t) {
      const IdmTypeRow& row = kIdmTypes[t];
      if (row.recognition != kOald8Data) continue;
      // Returns at the first row with this recognition, whether or not the file exists, so the
      // later loops never see such a path.
      return Found(t, p + row.dataSubfolder + row.entryArchive + "/CONTENT.tda", title, contentFile, type);
    }
    return false;
  }
  // The grammar archives are registered as their archive folders; the path
  // decides, so a missing content file ends the search.
  for (uint32_t t = 0; t < kIdmTypeCount; ++t) {
    const IdmTypeRow& row = kIdmTypes[t];
    // The recognition test has to come first: rows of the other kinds hold a null grammarArchive,
    // which must not reach EndsWith.
    if (row.recognition == kGrammarArchive && EndsWith(p, row.grammarArchive)) {
      // The path already ends with the archive folder, so just the rest is appended; adding the
      // row's entryArchive would name that folder twice.
      return Found(t, p + "/files.skn/CONTENT.tda", title, contentFile, type);
    }
  }
  for (uint32_t t = 0; t < kIdmTypeCount; ++t) {
    const IdmTypeRow& row = kIdmTypes[t];
    // Rows of the other kinds are skipped even if their folder name fits, so a grammar title is
    // not found through its installation folder.
    if (row.recognition != kInstallFolder || !EndsWithFolder(p, row.installFolder)) continue;
    // With the subfolder "/data" and the archive "/entry/files.skn", the path "/x" becomes
    // "/x/data/entry/files.skn/CONTENT.tda".
    std::string candidate = p + row.dataSubfolder + row.entryArchive + "/CONTENT.tda";
    // A compressed installation is proven by its content's block table.
    if (row.compressedInstallation) candidate += ".tdz";
    // For a compressed installation the caller gets the name ending in ".tdz" as contentFile. A
    // missing file does not end the search here; the loop moves on to the next row.
    if (Found(t, candidate, title, contentFile, type)) return true;
  }
  return false;
}
