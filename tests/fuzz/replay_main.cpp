// Replays inputs through a fuzz target's entry function without libFuzzer,
// so that every build (the sanitizer one included) checks the corpus:
//
//   <name>_replay <file or folder>...      every file given and every file of
//                                          every folder given
//   <name>_replay --write-seeds <folder>   writes the target's seeds there
//                                          (make fuzz-seeds)
//
// A fault aborts the process (a sanitizer report, or a target's own check);
// otherwise it prints what it replayed and exits 0.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Inputs above this take long enough to name in the output.
constexpr double kSlowSeconds = 1.0;
// An input above this is a hang: a damaged file must not hold a reader up
// for so long (the corpus takes well under a second an input).
constexpr double kHangSeconds = 10.0;

void Replay(const std::string& name, const std::string& bytes) {
  // An exact-size heap copy, so that a read past the end trips the sanitizer.
  std::vector<uint8_t> copy(bytes.begin(), bytes.end());
  const auto start = std::chrono::steady_clock::now();
  LLVMFuzzerTestOneInput(copy.data(), copy.size());
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (took > kSlowSeconds) std::printf("slow: %s took %.1f s\n", name.c_str(), took);
  if (took > kHangSeconds) {
    std::printf("hang: %s took more than %.0f s\n", name.c_str(), kHangSeconds);
    std::fflush(stdout);
    std::abort();
  }
}

bool ReadWhole(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // In one read: byte by byte took a good part of a large input's time in
  // the sanitizer build.
  std::ostringstream whole;
  whole << in.rdbuf();
  out = std::move(whole).str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
    if (!VrFuzzSeeds) {
      std::printf("this target has no seeds\n");
      return 0;
    }
    const fs::path folder = argv[2];
    fs::create_directories(folder);
    int written = 0;
    VrFuzzSeeds([&](const std::string& name, const std::string& bytes) {
      std::ofstream(folder / ("seed-" + name), std::ios::binary)
          .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      ++written;
    });
    std::printf("wrote %d seeds to %s\n", written, folder.c_str());
    return 0;
  }

  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    const fs::path path = argv[i];
    if (fs::is_directory(path)) {
      for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
    } else {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  int replayed = 0;
  for (const fs::path& file : files) {
    std::string bytes;
    if (!ReadWhole(file, bytes)) {
      std::printf("cannot read %s\n", file.c_str());
      return 1;
    }
    Replay(file.filename().string(), bytes);
    ++replayed;
  }
  std::printf("replayed %d corpus files\n", replayed);
  return 0;
}
