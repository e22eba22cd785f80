// How rendering time grows with a page: each case renders a page of n and
// of 4n units and prints the time ratio. Work that is linear in the page
// gives about 4; quadratic work gives about 16.
//   media sources  PrefixMediaSources over n media tags of a user dictionary body
//   keyword ends   an entry of n "<b " HTML escapes, then n ESC_KEYWORD_OUT
//   sound links    n sound links, then n ESC_SOUND_OUT that have no open link
//
//   scaling_bench [n_media n_keyword n_sound]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/markup.h"
#include "readers/base/escape_html.h"
#include "tests/fixtures/escape_text_fixture.h"

namespace {

using escape_fixture::Esc;
using escape_fixture::EscData;
using Clock = std::chrono::steady_clock;

// Seconds per call: the call repeated until 0.2 s have passed, the best of
// three such rounds (other work on the machine only slows a round down).
double SecondsPerCall(const std::function<void()>& call) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    int calls = 0;
    const auto start = Clock::now();
    double took = 0;
    do {
      call();
      ++calls;
      took = std::chrono::duration<double>(Clock::now() - start).count();
    } while (took < 0.2);
    best = std::min(best, took / calls);
  }
  return best;
}

std::string MediaBody(int n) {
  static const char* kTags[] = {"<img >", "<img src=\"a.png\">", "<embed src=\"s.wav\">"};
  std::string body;
  for (int i = 0; i < n; ++i) {
    body += kTags[i % 3];
    body += " word ";
  }
  return body;
}

std::string KeywordEntry(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += Esc(ESC_HTML, "\x03<b ");
  for (int i = 0; i < n; ++i) text += Esc(ESC_KEYWORD_OUT);
  return text + Esc(ESC_END);
}

std::string SoundEntry(int n) {
  const std::string out = EscData(ESC_SOUND_OUT, 1, "snd");
  std::string text;
  for (int i = 0; i < n; ++i) text += Esc(ESC_SOUND_IN) + "label" + out;
  for (int i = 0; i < n; ++i) text += out;
  return text + Esc(ESC_END);
}

struct Case {
  const char* name;
  int n;
  std::function<std::function<void()>(int n)> make;  // the call that renders n units
};

}  // namespace

int main(int argc, char** argv) {
  const int nMedia = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int nKeyword = argc > 2 ? std::atoi(argv[2]) : 500;
  const int nSound = argc > 3 ? std::atoi(argv[3]) : 2000;

  escape_fixture::ScriptedReader reader("Bench");
  reader.recordCalls = false;
  reader.mediaHtml = "<a href=\"snd\">[音声]</a>";

  const Case cases[] = {
      {"media sources", nMedia,
       [](int n) {
         return [body = MediaBody(n)] {
           std::string html = body;
           PrefixMediaSources("/dic/folder/", html);
         };
       }},
      {"keyword ends", nKeyword,
       [&reader](int n) {
         return [&reader, text = KeywordEntry(n)] {
           std::string html;
           RenderEscapeTextToHtml(reader, ByteView(text), false, 20, html);
         };
       }},
      {"sound links", nSound,
       [&reader](int n) {
         return [&reader, text = SoundEntry(n)] {
           std::string html;
           RenderEscapeTextToHtml(reader, ByteView(text), false, 20, html);
         };
       }},
  };
  std::printf("%-14s %7s %12s %12s %7s\n", "case", "n", "n: ms", "4n: ms", "ratio");
  for (const Case& c : cases) {
    const double one = SecondsPerCall(c.make(c.n));
    const double four = SecondsPerCall(c.make(4 * c.n));
    std::printf("%-14s %7d %12.3f %12.3f %7.1f\n", c.name, c.n, one * 1e3, four * 1e3, four / one);
  }
  return 0;
}
