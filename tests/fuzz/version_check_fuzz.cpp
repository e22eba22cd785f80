// The latest-version answer a web site sends the viewer: split into its two
// lines, each told a version or not and compared with the programs' own, in
// the check asked for from the menu and in the automatic one. Whatever the
// bytes, the check ends with a comparison or with "no version", records only
// a comparison, and asks only when a line is newer.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"
#include "viewer/version_check.h"

namespace {

class AnswerHost : public VersionCheckHost {
 public:
  explicit AnswerHost(std::string body) {
    fetched_.failure = LatestVersionFetch::Failure::kNone;
    fetched_.body = std::move(body);
  }
  std::optional<std::string> ViewerVersion() override { return "1.6.0.0"; }
  bool ManagerExists() override { return true; }
  std::optional<std::string> ManagerVersion() override { return "1.6.0.0"; }
  LatestVersionFetch FetchLatestVersions() override { return fetched_; }
  void Tell(const std::string&) override { ++told; }
  bool Ask(const std::string&) override {
    ++asked;
    return false;
  }
  void OpenHomePage() override {}
  void RecordCheck() override { ++recorded; }
  int told = 0, asked = 0, recorded = 0;

 private:
  LatestVersionFetch fetched_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  const LatestVersions lines = SplitLatestVersionBody(body);
  if (lines.viewer.size() + lines.manager.size() > size) __builtin_trap();
  const int viewerResult = CompareVersionStrings("1.6.0.0", lines.viewer);
  const int managerResult = CompareVersionStrings("1.6.0.0", lines.manager);
  for (bool silent : {false, true}) {
    AnswerHost host(body);
    const VersionCheckResult result = RunVersionCheck(host, silent);
    if (result == VersionCheckResult::kChecked) {
      if (host.recorded != 1) __builtin_trap();
      if ((host.asked == 1) != (viewerResult == 1 || managerResult == 1)) __builtin_trap();
    } else if (result == VersionCheckResult::kNoLatestVersion) {
      if (host.recorded || host.asked || host.told != (silent ? 0 : 1)) __builtin_trap();
      if (IsVersionText(lines.viewer) || IsVersionText(lines.manager)) __builtin_trap();
    } else {
      __builtin_trap();
    }
  }
  return 0;
}

VR_FUZZ_SEEDS(sink) {
  sink("current", "1.6.0.0\r\n1.6.0.0\r\n");
  sink("newer", "1.6.1.0\n1.10.0.0\n");
  sink("malformed", "1.6.0\r\n1.06.0.0");
  sink("markup", "<!DOCTYPE html>\r\n<html><head><title>Wi-Fi login</title></head><body>Please sign in</body></html>\r\n");
  sink("quoted", "\"1.6\".\"0\".0.0\r\"1\"\"2\"");
}
