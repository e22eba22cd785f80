#include "readers/idm/idm_probe.h"

#include <string_view>

#include "common/string_utils.h"
#include "dictionary/file_helpers.h"

namespace {

constexpr IdmTypeRow kIdmTypes[kIdmTypeCount] = {
    {"Oxford ADVANCED LEARNER'S Dictionary 7th edition", "OALD7", "OALD7", nullptr, "/data",
     "/entry/files.skn"},
    {"Oxford Learner's THESAURUS", "Oxford Learner's THESAURUS", "Oxford Learner's Thesaurus",
     nullptr, "/olt1.data", "/fs.skn/files.skn"},
    {"Oxford Collocations Dictionary", "Oxford Collocations Dictionary",
     "Oxford Collocations Dictionary", nullptr, "/ocoll2e.data", "/fs.skn/files.skn"},
    {"LONGMAN Dictionary of Contemporary English", "LDOCE4v2", "", nullptr, "",
     "/entry/files.skn"},
    {"LONGMAN Dictionary of Contemporary English", "LDOCE5", "LDOCE5", nullptr, "/ldoce5.data",
     "/fs.skn/files.skn"},
    {"LONGMAN Advanced American Dictionary 2nd EDITION", "LAAD2",
     "Longman Advanced American Dictionary", nullptr, "/data", "/fs.skn/files.skn"},
    {"CAMBRIDGE Advanced Learner's Dictionary SECOND EDITION", "CALD2", "cald2", nullptr,
     "/data", "/entry/files.skn"},
    {"Cambridge Advanced Learner's Dictionary Third Edition", "CALD3", "CALD3", nullptr,
     "/cald3.data", "/fs.skn/files.skn"},
    {"MACMILLAN English DICTIONARY FOR ADVANCED LEARNERS Second Edition", "MED2",
     "Macmillan English Dictionary 2nd Edition", nullptr, "/data", "/fs.skn/files.skn"},
    {"Oxford ADVANCED LEARNER'S Dictionary 7th edition", "OALD7", "OALD7_2008", nullptr, "/data",
     "/entry/files.skn"},
    {"Oxford Advanced Learner's Dictionary 8th edition", "OALD8", "OALD8", nullptr, "",
     "/fs.skn/files.skn"},
    {"CAMBRIDGE GRAMMER OF ENGLISH - A-Zs", "CGE - A-Zs", "CGE",
     "Cambridge Grammar of English/data/a_z.skn", "/data", "/a_z.skn/files.skn"},
    {"CAMBRIDGE GRAMMER OF ENGLISH - Chapters", "CGE - Chapters", "CGE",
     "Cambridge Grammar of English/data/chapter.skn", "/data", "/chapter.skn/files.skn"},
    {"CAMBRIDGE GRAMMER OF ENGLISH - Glossary", "CGE - Glossary", "CGE",
     "Cambridge Grammar of English/data/glossary.skn", "/data", "/glossary.skn/files.skn"},
};

constexpr uint32_t kOald8 = 10;
// The installed titles tried by their install folder, in this order (type 3
// has no reader and is never recognised).
constexpr uint32_t kInstalledTypes[] = {0, 1, 2, 4, 5, 6, 7, 8, 9};
constexpr uint32_t kOald7Second = 9;

// Whether path ends with "/" and then folder (without making that text:
// every probe tries each installed type).
bool EndsWithFolder(std::string_view path, std::string_view folder) {
  return path.size() > folder.size() && path[path.size() - folder.size() - 1] == '/' && EndsWith(path, folder);
}

bool Found(uint32_t t, const std::string& content, std::string& title, std::string& contentFile,
           uint32_t* type) {
  if (!FileExistsA(content.c_str())) return false;
  title = kIdmTypes[t].displayTitle;
  contentFile = content;
  if (type) *type = t;
  return true;
}

}  // namespace

const IdmTypeRow* GetIdmTypeRow(uint32_t type) {
  return type < kIdmTypeCount ? &kIdmTypes[type] : nullptr;
}

void GetTitleFieldName(int type, std::string& fieldName) {
  fieldName = "TITLE";
  if (type == 2 || type == 5) fieldName = "TEXTTITLE";
  else if (type == 6 || type == 8 || (type >= 11 && type <= 13)) fieldName = "CONTENT";
}

void GetHeadwordFieldName(int type, std::string& fieldName) {
  fieldName = "TITLE";
  if (type == 2 || type == 4 || type == 5 || type == 10) fieldName = "TEXTTITLE";
  else if (type == 8 || (type >= 11 && type <= 13)) fieldName = "CONTENT";
}

bool DetectIDMType(const char* folder, std::string& title, std::string& contentFile,
                   uint32_t* type) {
  if (type) *type = kIdmNoType;
  if (folder == nullptr) return false;
  const std::string p(folder);
  // OALD8: its data folder; the copy inside the application bundle is not a title.
  if (EndsWith(p, "oald8.data")) {
    if (p.find("oald8.app") != std::string::npos) return false;
    const IdmTypeRow& row = kIdmTypes[kOald8];
    return Found(kOald8, p + row.dataSubfolder + row.entryArchive + "/CONTENT.tda", title,
                 contentFile, type);
  }
  // The grammar archives are registered as their archive folders; the path
  // decides, so a missing content file ends the search.
  for (uint32_t t = 11; t <= 13; ++t) {
    if (EndsWith(p, kIdmTypes[t].grammarArchive)) {
      return Found(t, p + "/files.skn/CONTENT.tda", title, contentFile, type);
    }
  }
  for (uint32_t t : kInstalledTypes) {
    const IdmTypeRow& row = kIdmTypes[t];
    if (!EndsWithFolder(p, row.installFolder)) continue;
    std::string candidate = p + row.dataSubfolder + row.entryArchive + "/CONTENT.tda";
    // The second OALD7 installation keeps its content compressed: its block
    // table proves it.
    if (t == kOald7Second) candidate += ".tdz";
    if (Found(t, candidate, title, contentFile, type)) return true;
  }
  return false;
}
