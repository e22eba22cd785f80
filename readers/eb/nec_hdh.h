// The NEC HDH book: one particular EB book whose pages lie in 22 member
// files of fixed folders, with a built-in layout and index directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/eb/page_reader.h"
#include "platform/file.h"
#include "readers/eb/nec_hdh_probe.h"

struct NecHDHFile {
  std::string path;   // the book folder followed by the member's path
  int32_t startPage = 0;
  int32_t pageCount = 0;
};

// One row of the built-in layout, in the order of NecHdhMemberPaths().
struct NecHDHMember {
  int32_t startPage;
  int32_t pageCount;
  uint8_t indexId;
  uint32_t extra;  // bytes 10-13 of a stored directory entry
};

inline constexpr size_t kNecHdhMemberCount = 22;
extern const NecHDHMember kNecHdhMembers[kNecHdhMemberCount];

// Shows the 22 member files as one stream of 2048-byte pages; page 1
// belongs to no member. Each read opens the member files it needs.
class CNecHDHReader : public CStreamPageReader {
 public:
  explicit CNecHDHReader(const std::string& folder);
  ~CNecHDHReader() override;

  // Reads length bytes at the position and advances by what the members
  // hold; a read no member can serve leaves the buffer and the position.
  void Read(void* buffer, int64_t length) override;
  void Open(const char*) override {}
  void Close() override {}
  // One page past the last page of the layout, whatever is on disk.
  int64_t GetSize() override;

  const std::vector<NecHDHFile>& files() const { return files_; }

 private:
  std::vector<NecHDHFile> files_;
};
