// Rendering speed of escape text: 100,000 synthetic entries of about 1 KB
// (10,000 distinct ones, ten passes) to HTML and to plain text, against a
// plain copy of the same bytes in the same run. Figures are MB/s of escape
// text read, of the fastest pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "readers/base/escape_html.h"
#include "readers/base/escape_plain.h"
#include "tests/fixtures/escape_text_fixture.h"

namespace {

constexpr int kDistinct = 10000;
constexpr int kPasses = 10;
constexpr size_t kEntrySize = 1024;

// The fastest of kPasses passes: other work on the machine only slows a
// pass down, so the best one is the steadiest figure.
template <typename F>
double MegabytesPerSecond(size_t bytesPerPass, F&& pass) {
  double best = 0;
  for (int i = 0; i < kPasses; ++i) {
    const auto start = std::chrono::steady_clock::now();
    pass();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(bytesPerPass) / took.count() / 1e6);
  }
  return best;
}

}  // namespace

int main() {
  std::vector<std::string> entries;
  entries.reserve(kDistinct);
  size_t total = 0;
  for (int i = 0; i < kDistinct; ++i) {
    entries.push_back(escape_fixture::SyntheticEntry(static_cast<uint32_t>(i), kEntrySize));
    total += entries.back().size();
  }
  escape_fixture::ScriptedReader reader("Bench");
  reader.recordCalls = false;
  size_t sink = 0;

  std::string copy;
  const double copyRate = MegabytesPerSecond(total, [&] {
    for (const std::string& e : entries) {
      copy.assign(e);
      sink += copy.size();
    }
  });

  std::string html;
  const double htmlRate = MegabytesPerSecond(total, [&] {
    for (const std::string& e : entries) {
      html.clear();
      RenderEscapeTextToHtml(reader, ByteView(e.data(), e.size()), true, 20, html);
      sink += html.size();
    }
  });

  std::u16string plain;
  const double plainRate = MegabytesPerSecond(total, [&] {
    for (const std::string& e : entries) {
      plain.clear();
      RenderEscapeTextToPlain(reader, ByteView(e.data(), e.size()), plain);
      sink += plain.size();
    }
  });

  // Through the reader: work buffer, TranslateText, walk, heading text, footer.
  std::string heading;
  const std::vector<uint32_t> noItems;
  const double getHtmlRate = MegabytesPerSecond(total, [&] {
    for (const std::string& e : entries) {
      reader.entryText = e;
      html.clear();
      reader.GetHTML(1, noItems, true, 20, heading, html);
      sink += html.size();
    }
  });
  const double getPlainRate = MegabytesPerSecond(total, [&] {
    for (const std::string& e : entries) {
      reader.entryText = e;
      reader.GetPlainText(1, plain);
      sink += plain.size();
    }
  });

  std::printf("entries: %d x %d passes, %.1f MB of escape text per pass\n", kDistinct, kPasses,
              static_cast<double>(total) / 1e6);
  std::printf("plain copy          %9.1f MB/s\n", copyRate);
  std::printf("escape text -> HTML %9.1f MB/s  (copy / HTML = %.1f)\n", htmlRate,
              copyRate / htmlRate);
  std::printf("escape text -> text %9.1f MB/s  (copy / text = %.1f)\n", plainRate,
              copyRate / plainRate);
  std::printf("GetHTML             %9.1f MB/s  (copy / GetHTML = %.1f)\n", getHtmlRate,
              copyRate / getHtmlRate);
  std::printf("GetPlainText        %9.1f MB/s  (copy / GetPlainText = %.1f)\n", getPlainRate,
              copyRate / getPlainRate);
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
