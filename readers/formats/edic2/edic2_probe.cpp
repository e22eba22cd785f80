#include "readers/formats/edic2/edic2_probe.h"

#include "common/byte_view.h"
#include "common/string_utils.h"
#include "dictionary/file_helpers.h"
#include "platform/file.h"

namespace {

// config.ini is a small text file; a larger one is not a data set's.
constexpr uint64_t kMaxConfigSize = 16u << 20;
constexpr uint64_t kMaxFragmentsSize = 1u << 20;

}  // namespace

bool DetectEDIC2(const char* folder, std::string& title, std::string& fingerprintFile) {
  if (folder == nullptr) return false;
  const std::string f(folder);
  if (!EndsWith(f, "/dicts")) return false;
  std::string config;
  if (!platform::ReadFile(f + "/config.ini", config, kMaxConfigSize)) return false;
  if (config.find("<EDIC2DB>") == std::string::npos) return false;
  std::string fragments;
  if (!platform::ReadFile(f + "/U_015/fragmens", fragments, kMaxFragmentsSize)) return false;
  if (fragments.size() < 22) return false;
  // Byte 20: the length of the container's name, which starts at byte 21.
  const ByteView view(fragments);
  const std::optional<ByteView> name = view.Sub(21, *view.U8(20));
  if (!name) return false;
  const std::string container = f + "/U_015/" + std::string(name->AsString()) + ".inx";
  if (!FileExistsA(container.c_str())) return false;
  title = "E-DIC 第2版";
  fingerprintFile = container;
  return true;
}
