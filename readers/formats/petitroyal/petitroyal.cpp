#include "readers/formats/petitroyal/petitroyal.h"

#include <string>
#include <string_view>

#include "common/byte_view.h"
#include "dictionary/temp_media.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/sqlite_statement.h"
#include "readers/base/linked_page.h"
#include "readers/base/markup_filter.h"
#include "readers/base/markup_safety.h"

namespace {

std::string DatabasePath(const std::string& installFolder) {
  return platform::JoinPath(platform::JoinPath(installFolder, "DB"), "petit_royal.sqlite");
}

}  // namespace

CVRPetitRoyal::CVRPetitRoyal(const std::string& displayName, const std::string& installFolder,
                             const std::string& code, uint32_t id, const std::string& dataDir)
    : CVRDictionary(displayName, code, id, dataDir),
      installFolder_(installFolder),
      semPath_(platform::JoinPath(dataDir, "sem")) {
  // The browse order is the sorted real ids of divmap.dat: ids have gaps,
  // and 0 is no item.
  navigationMode = kNavigateByDivMap;
  // The file as the probe found it, in any letter case.
  const std::string path = platform::ResolvedOrSame(DatabasePath(installFolder));
  db_ = std::make_unique<platform::ReadOnlyDatabase>(path);
  if (db_->ok()) {
    itemQuery_ = std::make_unique<platform::SqliteStatement>(db_->handle(), "SELECT * FROM \"items\" WHERE \"id\"=?1;");
  }
}

CVRPetitRoyal::~CVRPetitRoyal() {
  // Finalised before the connection closes.
  itemQuery_.reset();
  conjugationQuery_.reset();
  db_.reset();
}

bool CVRPetitRoyal::HasDatabase() const { return db_ && db_->ok(); }

bool CVRPetitRoyal::ReadItem(uint32_t itemId, std::string_view& heading, std::string_view* body) {
  if (!itemQuery_ || !itemQuery_->ok()) return false;
  // The database cannot change while it is open (the shared lock of its
  // first read is held): the answer for the id asked last serves again
  // (a page and a browse ask for the same item one after the other). An
  // error is not kept: the next look asks again.
  if (!itemKept_ || itemKeptId_ != itemId) {
    itemQuery_->Reset();
    itemQuery_->BindInt64(1, itemId);
    itemHasRow_ = itemQuery_->NextRow();
    itemKept_ = !itemQuery_->Failed();
    itemKeptId_ = itemId;
  }
  if (!itemHasRow_) return false;
  heading = itemQuery_->TextView(1);
  if (body) *body = itemQuery_->TextView(2);
  return true;
}

bool CVRPetitRoyal::ResolvePseudoId(uint32_t id, uint32_t* itemId, std::string* text) const {
  if (id < kPetitRoyalPseudoBase) return false;
  // The index run's own file, under this very name: nothing to resolve.
  const platform::File& sem = sem_.Get(semPath_, true);
  if (!sem.IsOpen()) return false;
  const uint64_t at = id - kPetitRoyalPseudoBase;
  // The whole record or nothing: u32 item id, u8 n, n bytes. The size the
  // look at the file saw bounds the record, so one read takes all of it
  // (a record is at most 260 bytes) and a look past the end reads nothing.
  unsigned char record[5 + 255];
  const size_t got = sem_.ReadUpToAt(at, record, sizeof record);
  if (got < 5 || got < size_t{5} + record[4]) return false;
  if (itemId) *itemId = LoadU32LE(record);
  if (text) text->assign(reinterpret_cast<const char*>(record) + 5, record[4]);
  return true;
}

void CVRPetitRoyal::GetUTF8HeadWord(uint32_t itemId, std::string& out) {
  if (itemId >= kPetitRoyalPseudoBase) {
    if (!ResolvePseudoId(itemId, nullptr, &out)) out = "error";
    return;
  }
  std::string_view heading;
  if (!ReadItem(itemId, heading, nullptr)) {
    out = "error";
    return;
  }
  out.assign(heading);
}

bool CVRPetitRoyal::ResolveLink(const char* locator, uint32_t* itemId) {
  if (locator == nullptr || std::string_view(locator).substr(0, 3) != "REF") return false;
  // strtoul's reading: blanks, digits, 0 for none; too large gives the most.
  const char* digits = locator + 3;
  while (*digits == ' ' || (*digits >= '\t' && *digits <= '\r')) ++digits;
  uint64_t value = 0;
  for (; *digits >= '0' && *digits <= '9'; ++digits) {
    value = value * 10 + static_cast<uint64_t>(*digits - '0');
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu + uint64_t{1};
  }
  if (itemId) *itemId = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  return true;
}

bool CVRPetitRoyal::GetPrevItem(uint32_t itemId, uint32_t* prevId) {
  if (itemId >= kPetitRoyalPseudoBase && !ResolvePseudoId(itemId, &itemId, nullptr)) return false;
  return CVRDictionary::GetPrevItem(itemId, prevId);
}

bool CVRPetitRoyal::GetNextItem(uint32_t itemId, uint32_t* nextId) {
  if (itemId >= kPetitRoyalPseudoBase && !ResolvePseudoId(itemId, &itemId, nullptr)) return false;
  return CVRDictionary::GetNextItem(itemId, nextId);
}

bool CVRPetitRoyal::StepItem(uint32_t itemId, bool backward, uint32_t* out) {
  return backward ? GetPrevItem(itemId, out) : GetNextItem(itemId, out);
}

namespace {

// The conjugation id of a conjugation page's name, or nothing.
std::optional<std::string_view> ConjugationIdOf(const MediaRef& ref) {
  if (ref.mark != kPetitRoyalConjugationMark || ref.extension != ".html") return std::nullopt;
  const std::string_view key = ref.key;
  if (!key.starts_with(kPetitRoyalConjugationKeyPrefix)) return std::nullopt;
  const std::string_view conjugationId = key.substr(std::string_view(kPetitRoyalConjugationKeyPrefix).size());
  if (!petitroyal::IsSafeConjugationId(conjugationId)) return std::nullopt;
  return conjugationId;
}

// The most of the installation's sheet that is read: a page's sheet is a
// few kilobytes.
constexpr uint64_t kMaxSheetBytes = 256 * 1024;

}  // namespace

std::optional<std::string> CVRPetitRoyal::ReadMediaBytes(const MediaRef& ref) {
  const std::optional<std::string_view> conjugationId = ConjugationIdOf(ref);
  if (!conjugationId) return std::nullopt;
  return ConjugationPage(*conjugationId);
}

bool CVRPetitRoyal::MakesLinkedPage(const MediaRef& ref) const { return ConjugationIdOf(ref).has_value(); }

std::optional<std::string> CVRPetitRoyal::ConjugationPage(std::string_view conjugationId) {
  if (!HasDatabase()) return std::nullopt;
  if (!conjugationQuery_) {
    conjugationQuery_ =
        std::make_unique<platform::SqliteStatement>(db_->handle(), "SELECT * FROM \"conju_items\" WHERE \"conju_id\"=?1;");
  }
  platform::SqliteStatement& q = *conjugationQuery_;
  if (!q.ok()) return std::nullopt;
  // The id is a bound value: nothing in it reaches the SQL. Reset on every
  // way out, so bound afresh here.
  struct ResetAfter {
    platform::SqliteStatement& q;
    ~ResetAfter() { q.Reset(); }
  } reset{q};
  q.Bind(1, conjugationId);
  if (!q.NextRow()) return std::nullopt;
  // Title and table are the dictionary's markup: kept (the title as its
  // text), but nothing in them may act in the page. The sheet the table is
  // styled by is the installation's own file: the policy lets a page load
  // no sheet, so what is safe of it is written into the page instead.
  std::string sheet;
  if (!platform::ReadFile(platform::JoinPath(platform::JoinPath(installFolder_, "css"), "conju.css"), sheet,
                          kMaxSheetBytes)) {
    sheet.clear();
  }
  std::string body;
  AppendFilteredMarkup(q.TextView(3), body);
  std::string page;
  AppendLinkedPage(q.TextView(2), sheet, body, page);
  return page;
}
