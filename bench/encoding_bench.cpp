// Throughput of the text conversions against glibc iconv on the same text in
// the same run: code page 932 to UTF-8 and to UTF-16, and UTF-8 to UTF-16.
// Each is measured over one large buffer and over short lines (the size of
// headwords and entry lines, where per-call overhead shows).
//
//   encoding_bench [megabytes]   (default 4)

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/encoding.h"

namespace {

// Deterministic synthetic Japanese text in code page 932: mostly kanji and
// kana, with ASCII runs, punctuation, half-width katakana and line breaks,
// roughly like dictionary body text.
std::string MakeSjisText(size_t bytes) {
  // Double-byte codes that map to nothing come back as 0 and are skipped, so the text holds only
  // characters the converter knows. The split at 0x889F puts everything below it, punctuation and
  // symbols included, into the kana pool.
  std::vector<uint16_t> kanji, kana;
  for (unsigned code = 0x8140; code <= 0xEAA4; ++code) {
    if (Cp932ToUtf16(static_cast<uint16_t>(code)) == 0) continue;
    (code < 0x889F ? kana : kanji).push_back(static_cast<uint16_t>(code));
  }
  // The fixed seed gives the same text on every run, so figures can be compared. It must not be
  // zero: the shifts and XORs below would then yield zero for good.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::string text;
  // The size is tested before each pick and the longest pick adds 12 bytes, so the text ends at
  // most 11 bytes over the request and fits the reserve.
  text.reserve(bytes + 64);
  while (text.size() < bytes) {
    // The shares count picks, not bytes: 45% kanji, 35% kana, 12% ASCII runs of 1 to 12 letters,
    // 5% half-width katakana and 3% line breaks.
    const unsigned kind = next() % 100;
    if (kind < 45) {
      const uint16_t c = kanji[next() % kanji.size()];
      text += static_cast<char>(c >> 8);
      text += static_cast<char>(c & 0xFF);
    } else if (kind < 80) {
      const uint16_t c = kana[next() % kana.size()];
      text += static_cast<char>(c >> 8);
      text += static_cast<char>(c & 0xFF);
    } else if (kind < 92) {
      const unsigned len = 1 + next() % 12;
      for (unsigned i = 0; i < len; ++i) text += static_cast<char>('a' + next() % 26);
    } else if (kind < 97) {
      // Single bytes from 0xA1 to 0xDF, the half-width range of the code page.
      text += static_cast<char>(0xA1 + next() % 63);
    } else {
      text += '\n';
    }
  }
  return text;
}

// Cutting at the byte 0x0A cannot split a character, since neither code page 932 trail bytes nor
// UTF-8 multi-byte sequences contain it. Empty lines are dropped, and the breaks are not kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return lines;
}

// Best of several runs, in seconds.
double Time(const std::function<void()>& work) {
  // Larger than any real run, so the first one replaces it. Taking the minimum drops runs slowed
  // by other load or by output buffers growing for the first time.
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "iconv_open %s -> %s failed\n", from, to);
      std::exit(1);
    }
  }
  ~Iconv() { iconv_close(cd_); }
  // Converts like our functions do: output sized up front, result trimmed.
  size_t Convert(const std::string& in, std::string& out, size_t out_factor) {
    // out_factor is the most output bytes one input byte can need: 3 for half-width katakana to
    // UTF-8, 2 for ASCII to UTF-16.
    out.resize(in.size() * out_factor + 4);
    // Puts the descriptor back in its initial state, as it is reused for every call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    iconv(cd_, &ip, &il, &op, &ol);
    // iconv lowers ol by what it wrote. One kanji of 2 bytes with factor 3 gets a 10-byte buffer;
    // 3 bytes written leave ol at 7, so the result is cut to 3.
    out.resize(out.size() - ol);
    return out.size();
  }

 private:
  iconv_t cd_;
};

// Holds the best time of each side in seconds; throughput is worked out when printing.
struct Row {
  const char* name;
  double ours_s;
  double iconv_s;
};

}  // namespace

int main(int argc, char** argv) {
  const double mb = argc > 1 ? std::atof(argv[1]) : 4.0;
  const std::string sjis = MakeSjisText(static_cast<size_t>(mb * 1024 * 1024));
  std::string utf8;
  // This result is also the input of the UTF-8 rows, so it is compared with iconv's before
  // anything is timed.
  CodePageToUtf8(sjis, utf8, Cp932);
  const std::vector<std::string> sjis_lines = SplitLines(sjis);
  const std::vector<std::string> utf8_lines = SplitLines(utf8);
  // Naming the byte order matches char16_t on this machine and keeps iconv from writing a byte
  // order mark.
  const char* utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

  Iconv sjis_to_utf8("UTF-8", "CP932");
  Iconv sjis_to_utf16(utf16, "CP932");
  Iconv utf8_to_utf16(utf16, "UTF-8");

  // Sanity: both sides give the same text.
  {
    std::string ref;
    sjis_to_utf8.Convert(sjis, ref, 3);
    if (ref != utf8) {
      std::fprintf(stderr, "mismatch between our conversion and iconv\n");
      return 1;
    }
  }

  std::string out8;
  std::u16string out16;
  std::string iout;
  // Output sizes are summed and printed at the end so that the conversions have a visible use and
  // cannot be optimised away.
  size_t sink = 0;
  std::vector<Row> rows;

  // Row order matters: the printing loop picks the input size by position, with UTF-8 input in
  // every third row.
  rows.push_back({"cp932 -> UTF-8  (bulk)",
                  Time([&] { CodePageToUtf8(sjis, out8, Cp932); sink += out8.size(); }),
                  Time([&] { sink += sjis_to_utf8.Convert(sjis, iout, 3); })});
  rows.push_back({"cp932 -> UTF-16 (bulk)",
                  Time([&] { CodePageToWide(sjis, out16, Cp932); sink += out16.size(); }),
                  Time([&] { sink += sjis_to_utf16.Convert(sjis, iout, 2); })});
  rows.push_back({"UTF-8 -> UTF-16 (bulk)",
                  Time([&] { Utf8ToWide(utf8, out16); sink += out16.size(); }),
                  Time([&] { sink += utf8_to_utf16.Convert(utf8, iout, 2); })});
  rows.push_back({"cp932 -> UTF-8  (lines)",
                  Time([&] {
                    for (const auto& l : sjis_lines) {
                      CodePageToUtf8(l, out8, Cp932);
                      sink += out8.size();
                    }
                  }),
                  Time([&] {
                    for (const auto& l : sjis_lines) sink += sjis_to_utf8.Convert(l, iout, 3);
                  })});
  rows.push_back({"cp932 -> UTF-16 (lines)",
                  Time([&] {
                    for (const auto& l : sjis_lines) {
                      CodePageToWide(l, out16, Cp932);
                      sink += out16.size();
                    }
                  }),
                  Time([&] {
                    for (const auto& l : sjis_lines) sink += sjis_to_utf16.Convert(l, iout, 2);
                  })});
  rows.push_back({"UTF-8 -> UTF-16 (lines)",
                  Time([&] {
                    for (const auto& l : utf8_lines) {
                      Utf8ToWide(l, out16);
                      sink += out16.size();
                    }
                  }),
                  Time([&] {
                    for (const auto& l : utf8_lines) sink += utf8_to_utf16.Convert(l, iout, 2);
                  })});

  std::printf("input: %.1f MB code page 932 (%zu lines), %.1f MB UTF-8\n",
              sjis.size() / 1048576.0, sjis_lines.size(), utf8.size() / 1048576.0);
  std::printf("%-26s %12s %12s %8s\n", "conversion", "ours MB/s", "iconv MB/s", "ratio");
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows 2 and 5 read UTF-8, the others code page 932. The size cancels out of the ratio: 4 MB
    // in 0.01 s against 0.02 s is 400 and 200 MB/s, or 2.00x.
    const double in_mb = (i % 3 == 2 ? utf8.size() : sjis.size()) / 1048576.0;
    const double ours = in_mb / rows[i].ours_s;
    const double theirs = in_mb / rows[i].iconv_s;
    std::printf("%-26s %12.1f %12.1f %7.2fx\n", rows[i].name, ours, theirs, ours / theirs);
  }
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
