#include "readers/eb/eb_book_creation.h"

#include <algorithm>
#include <vector>

#include "readers/eb/ebxa_probe.h"
#include "readers/eb/nec_hdh_probe.h"

namespace {

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::unique_ptr<CEBXA> OpenEbxaBook(const std::string& displayName, const std::string& sourcePath,
                                    const std::string& dataDir, const std::string& code, uint32_t id) {
  // ".../BOOK/KOKUGO/START": the sub-book folder ".../BOOK/KOKUGO", the book
  // folder ".../BOOK/" with its catalog, the sub-book "KOKUGO".
  const size_t slash = sourcePath.rfind('/');
  const std::string subBookFolder = slash == std::string::npos ? sourcePath : sourcePath.substr(0, slash);
  const size_t above = subBookFolder.rfind('/');
  const std::string bookFolder = above == std::string::npos ? std::string() : subBookFolder.substr(0, above + 1);
  const std::string subBook = above == std::string::npos ? subBookFolder : subBookFolder.substr(above + 1);

  std::vector<XACatalogData> records;
  ReadEbxaCatalog(bookFolder + "CATALOG", records);
  auto record = std::find_if(records.begin(), records.end(), [&](const XACatalogData& r) { return r.directory == subBook; });
  if (record == records.end()) {
    record = std::find_if(records.begin(), records.end(),
                          [&](const XACatalogData& r) { return EqualIgnoringCase(r.directory, subBook); });
  }
  if (record == records.end()) return nullptr;
  auto book = std::make_unique<CEBXA>(displayName, code, id, dataDir);
  book->OpenTextFile(record->title, sourcePath);
  book->SetUpBook();
  return book;
}

std::unique_ptr<CEBXA> OpenNecHdhBook(const std::string& displayName, const std::string& folder,
                                      const std::string& dataDir, const std::string& code, uint32_t id) {
  if (!DetectNecHDH(folder.c_str())) return nullptr;
  auto book = std::make_unique<CEBXA>(displayName, code, id, dataDir);
  book->SetUpNecHdh(folder);
  return book;
}
