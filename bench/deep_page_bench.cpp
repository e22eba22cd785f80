// Deep entries in the real body browser: the time from the navigation to
// a page until the browser has laid it out (it answers a script then), for
// each deep page, as the landed composer wrote it (the reader's HTML as it
// stands) and as it writes it now (every entry's nesting bounded), in the
// same run. Each show runs in a process of its own (a browser still laying
// out a page is ended with it), and its CPU time is that of the process and
// all it started (the browser's own processes) during the show.
// The pages:
//  - a Wikipedia page of one list line of 20,000 "*", and of 200,000;
//  - a Wikipedia page of the four kinds of list line ("*", "#", ":", ";"),
//    200,000 markers each;
//  - a user dictionary's body of 200,000 nested <div>, and of 200,000
//    nested tables (<table><tr><td>).
// And the pages two dictionaries make for a link, of 200,000 nested <div>:
// a Royal FJ verb table and a Petit Royal conjugation page, as the readers
// make them now (the body bounded as an entry's) and as they made them
// before (the same head and the body as the allow-list and the renderer
// leave such blocks: unchanged).
// Also the Wikipedia reader's own time for its HTML of the list pages (its
// blocks and lists pass, linear in the markers: the 200,000 page against
// the 20,000 one). Each figure: the median of the runs and their range.
//
//   deep_page_bench [runs] [timeout seconds]       (default 3, 60)
//   deep_page_bench --show <page> <timeout>        (one show; for the runs)
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "common/preferences.h"
#include "dictionary/dictionary_registry.h"
#include "readers/factory.h"
#include "readers/formats/petitroyal/petitroyal.h"
#include "readers/formats/royalfj/royalfj.h"
#include "readers/formats/wikipedia/wikipedia_dump.h"
#include "tests/fixtures/petitroyal_fixture.h"
#include "tests/fixtures/royalfj_fixture.h"
#include "tests/fixtures/user_dic_fixture.h"
#include "tests/fixtures/wiki_dump.h"
#include "tests/support/qt_page_show.h"
#include "viewer/forms/body_browser.h"
#include "viewer/page_composer.h"

namespace {

namespace fs = std::filesystem;

// The bench's folder, removed at its end.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "deep_page_bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }

 private:
  std::string path_;
};

std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

struct DeepPage {
  std::string name;
  std::string wikiText;  // a Wikipedia page's text, or
  std::string body;      // a user dictionary body
};

std::vector<DeepPage> DeepPages() {
  const auto line = [](char marker, size_t n, const char* text) { return std::string(n, marker) + text; };
  return {
      {"wiki * x 20,000", line('*', 20000, " x"), ""},
      {"wiki * x 200,000", line('*', 200000, " x"), ""},
      {"wiki lists of four kinds x 200,000",
       line('*', 200000, " a\n") + line('#', 200000, " b\n") + line(':', 200000, " c\n") + line(';', 200000, " d"), ""},
      {"<div> x 200,000", "", Repeated("<div>", 200000) + "x" + Repeated("</div>", 200000)},
      {"table x 200,000", "", Repeated("<table><tr><td>", 200000) + "x" + Repeated("</td></tr></table>", 200000)},
  };
}

// The dictionary of one deep page, the one entry its key 0.
std::unique_ptr<CVRDictionary> Dictionary(const DeepPage& page, const Folder& folder, uint32_t id) {
  const std::string code = "C0DE0000000000000000000000" + std::to_string(100000 + id);
  fs::create_directories(folder.Path("work" + std::to_string(id)));
  if (!page.wikiText.empty()) {
    std::vector<uint64_t> offsets;
    const std::string dump =
        fixtures::wiki::BuildDump({{.title = "Deep", .ns = 0, .text = page.wikiText, .redirect = ""}}, &offsets);
    const std::string path = folder.Write("wiki" + std::to_string(id) + ".xml", dump);
    const size_t end = dump.find("</page>", offsets[0]) + 7;
    folder.Write("work" + std::to_string(id) + "/divmap.dat",
                 fixtures::wiki::PageMapRecord(offsets[0], static_cast<uint32_t>(end - offsets[0])));
    return std::make_unique<CVRWikipediaDump>("Wikipedia", path, code, id, folder.Path("work" + std::to_string(id)));
  }
  const std::string path = folder.Write("user" + std::to_string(id) + ".html",
                                        fixtures::TextDicFileBytes("Deep", "00112233445566778899AABBCCDDEEFF",
                                                                   {VRTextItem{{"deep"}, {}, "deep", page.body}}));
  return CreateDictionary("Deep", "VRText", path, folder.Path("work" + std::to_string(id)), code, id);
}

// The page as the composer wrote it before its bound: the composed page
// with the bounded entry put back as the reader wrote it.
std::string UnboundedPage(const std::string& page, const std::string& readerHtml) {
  const size_t marker = page.find("<!-- VRCE_");
  const size_t start = page.find("-->", marker) + 3;
  const size_t end = page.find(kPageItemEndMarker, start);
  return page.substr(0, start) + readerHtml + page.substr(end);
}

// The two made pages of `body` (bytes that the allow-list and the renderers
// pass as they stand), by name: the page as the reader makes it.
std::vector<std::pair<std::string, std::string>> MadePages(const std::string& body, const Folder& folder) {
  const std::string code = "C0DE00000000000000000000000000AA";
  namespace fj = fixtures::royalfj;
  fj::Installation inst;
  inst.items.push_back({"A-00001", fj::BodyPage("a"), fj::HeadPage("a")});
  const std::string contents = fj::WriteInstallation(folder.Path("royal"), inst);
  fs::create_directories(contents + "/conju/0");
  folder.Write("royal/Royal/Contents/fr/conju/0/01234.htm", "<html><body class=\"conju\">" + body + "</body></html>");
  fs::create_directories(folder.Path("royal-work"));
  folder.Write("royal-work/divmap.dat", fj::DivMapRecord(0, "A-00001"));
  CVRRoyalFJ royal("Royal", contents, code, 0xAA, folder.Path("royal-work"));
  namespace pr = fixtures::petitroyal;
  pr::Database db = pr::SampleDatabase();
  db.conjuItems = {{"12", "deep", body}};
  pr::WriteInstallation(folder.Path("petit"), db);
  fs::create_directories(folder.Path("petit-work"));
  CVRPetitRoyal petit("Petit Royal", folder.Path("petit"), code, 0xAB, folder.Path("petit-work"));
  return {{"verb table, <div> x 200,000", royal.ReadMediaBytes({code, kRoyalFJVerbTableMark, "01234", ".html"}).value_or("")},
          {"conjugation page, <div> x 200,000", petit.ConjugationPage("12").value_or("")}};
}

// A made page as its reader made it before the bound: its head, the body
// as it stands, the page's end.
std::string UnboundedMadePage(const std::string& page, const std::string& body) {
  return page.substr(0, page.find("<body>") + 6) + body + "</body></html>\n";
}

struct Shows {
  std::vector<double> ms, cpuMs;
  int depth = -1;
  int timedOut = 0;
};

void ShowInChild(const std::string& page, double timeout, Shows& shows) {
  const std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' --show '" + page + "' " +
                              std::to_string(timeout) + " 2>/dev/null";
  FILE* child = ::popen(command.c_str(), "r");
  double ms = -1, cpu = 0;
  int depth = -1;
  if (child == nullptr || std::fscanf(child, "%lf %d %lf", &ms, &depth, &cpu) != 3) ms = -1;
  if (child) ::pclose(child);
  if (ms < 0) {
    ++shows.timedOut;
    ms = timeout * 1000;
  }
  shows.ms.push_back(ms / 1000);
  shows.cpuMs.push_back(cpu / 1000);
  if (depth > 0) shows.depth = depth;
}

std::string Figure(const Shows& s, bool cpu) {
  std::string figure = bench::MedianRange(cpu ? s.cpuMs : s.ms, "%.2f") + " s";
  if (s.timedOut > 0 && !cpu) figure = "> " + figure + " (" + std::to_string(s.timedOut) + " not shown in time)";
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--show") {
    window_test::ShowPageTimedThenExit(
        argv[2], std::atof(argv[3]),
        [] { return std::make_unique<BodyBrowser>(BodyBrowser::CreateBodyProfile(nullptr), BodyBrowserEvents{}); },
        [](const window_test::PageShow& s) { std::printf("%.1f %d %.1f\n", s.ms, s.depth, s.cpuMs); });
  }
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const double timeout = argc > 2 ? std::atof(argv[2]) : 60;
  Folder folder;
  // Settings of the bench's own, never the user's.
  ::setenv("XDG_CONFIG_HOME", folder.Path("config").c_str(), 1);
  fs::create_directories(folder.Path("pages"));
  fs::create_directories(folder.Path("temp"));
  std::printf("deep_page_bench: %d runs, %.0f s at most a show; load %s; %s\n", runs, timeout,
              bench::LoadAverage().c_str(), bench::Cores().c_str());

  DictionaryRegistry registry;
  BodyPageComposer composer(registry, folder.Path("pages"), folder.Path("temp"));
  const std::vector<DeepPage> pages = DeepPages();
  std::vector<std::pair<std::string, std::string>> files;  // before, after
  std::map<std::string, std::vector<double>> renders;
  for (size_t i = 0; i < pages.size(); ++i) {
    const uint32_t id = static_cast<uint32_t>(i + 1);
    registry.Set(id, Dictionary(pages[i], folder, id));
    CVRDictionary* dic = registry.Find(id);
    std::string title, html;
    for (int r = 0; r < runs; ++r) {
      title.clear();
      html.clear();
      const auto start = bench::Clock::now();
      dic->GetHTML(0, {0}, true, 16, title, html);
      renders[pages[i].name].push_back(bench::Seconds(start) * 1000);
    }
    const ComposedPage composed = composer.Compose({{id, 0, {0}}}, PageComposerSettings{});
    if (!composed.written) {
      std::printf("%s: %s\n", pages[i].name.c_str(), composed.error.c_str());
      return 1;
    }
    const std::string before = folder.Write("pages/before" + std::to_string(id) + ".html", UnboundedPage(composed.html, html));
    files.emplace_back(before, composed.pagePath);
    std::printf("  %-36s reader's HTML %8zu bytes, page before %8zu bytes, after %6zu bytes\n", pages[i].name.c_str(),
                html.size(), fs::file_size(before), composed.html.size());
  }
  std::vector<std::string> names;
  for (const DeepPage& page : pages) names.push_back(page.name);
  const std::string deepBody = Repeated("<div>", 200000) + "x" + Repeated("</div>", 200000);
  for (const auto& [name, made] : MadePages(deepBody, folder)) {
    if (made.find("<body>") == std::string::npos) {
      std::printf("%s: not made\n", name.c_str());
      return 1;
    }
    const std::string n = std::to_string(names.size());
    files.emplace_back(folder.Write("temp/before" + n + ".html", UnboundedMadePage(made, deepBody)),
                       folder.Write("temp/after" + n + ".html", made));
    std::printf("  %-36s page before %8zu bytes, after %6zu bytes\n", name.c_str(), fs::file_size(files.back().first),
                made.size());
    names.push_back(name);
  }
  std::printf("\nthe reader's own HTML of the Wikipedia pages (its blocks and lists), median (range):\n");
  for (const char* name : {"wiki * x 20,000", "wiki * x 200,000", "wiki lists of four kinds x 200,000"}) {
    std::printf("  %-36s %s ms\n", name, bench::MedianRange(renders[name], "%.2f").c_str());
  }
  std::vector<double> ratio;
  for (size_t r = 0; r < renders["wiki * x 200,000"].size(); ++r) {
    ratio.push_back(renders["wiki * x 200,000"][r] / renders["wiki * x 20,000"][r]);
  }
  std::printf("  200,000 against 20,000 markers:     %s x (linear: about 10)\n", bench::MedianRange(ratio).c_str());

  std::vector<Shows> before(names.size()), after(names.size());
  for (int r = 0; r < runs; ++r) {
    for (size_t i = 0; i < names.size(); ++i) {
      ShowInChild(files[i].first, timeout, before[i]);
      ShowInChild(files[i].second, timeout, after[i]);
    }
  }
  std::printf("\ntime to show in the body browser (800 x 600), before -> after; the DOM's depth after\n");
  for (const bool cpu : {false, true}) {
    std::printf(" %s:\n", cpu ? "CPU time of the viewer's and the browser's processes" : "wall time");
    for (size_t i = 0; i < names.size(); ++i) {
      std::printf("  %-36s %s -> %s", names[i].c_str(), Figure(before[i], cpu).c_str(), Figure(after[i], cpu).c_str());
      if (!cpu) std::printf("  (depth %d -> %d)", before[i].depth, after[i].depth);
      std::printf("\n");
    }
  }
  std::printf("load after: %s\n", bench::LoadAverage().c_str());
  return 0;
}
