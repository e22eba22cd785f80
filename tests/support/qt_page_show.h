// How long a body browser takes to show a page, for benchmarks run by
// hand: the browser (made by the caller: a widget with the body browser's
// Navigate, HasDocument, IsLoading, ShowMessagePage and view) in an
// application of its own (offscreen unless a display is set), timed from
// the navigation to the first answer of the page once it has loaded (the
// browser lays the page out before it runs a script there).
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qt_live_dom.h"

namespace window_test {

struct PageShow {
  double ms = -1;      // -1: not shown within the time allowed
  int depth = -1;      // of the page's elements, html counting 1
  double cpuMs = 0;    // of this process and every one it started, during the show
};

// The fields of a process's /proc stat after its name (the state first);
// none when it is gone.
inline std::vector<std::string> ProcessStat(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream in(line.substr(close + 2));
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The processes this one started, and theirs, by their ids.
inline std::set<int> Descendants() {
  std::set<int> found = {static_cast<int>(::getpid())};
  for (bool more = true; more;) {
    more = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::vector<std::string> fields = ProcessStat(name);  // state, parent...
      if (fields.size() > 1 && found.contains(std::stoi(fields[1])) && found.insert(std::stoi(name)).second) {
        more = true;
      }
    }
  }
  return found;
}

// User and system CPU milliseconds of the processes, as /proc has them.
inline double CpuMs(const std::set<int>& pids) {
  double ticks = 0;
  for (int pid : pids) {
    const std::vector<std::string> fields = ProcessStat(std::to_string(pid));
    if (fields.size() > 12) ticks += std::stod(fields[11]) + std::stod(fields[12]);  // utime, stime
  }
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Shows the page file in a new application and body browser, hands what
// it found to `report`, and ends this process and those it started (a
// browser still laying out a page would go on for minutes).
// makeBrowser: made once the application is, a std::unique_ptr to the
// browser.
template <class MakeBrowser>
[[noreturn]] void ShowPageTimedThenExit(const std::string& path, double timeoutSeconds, MakeBrowser makeBrowser,
                                        const std::function<void(const PageShow&)>& report) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  // As the tests do: Chromium refuses to start as root with its sandbox.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  static int argc = 1;
  static char name[] = "page_show";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  PageShow shown;
  {
    // Never left: the process ends with the show.
    const auto made = makeBrowser();
    auto& browser = *made;
    browser.resize(800, 600);
    browser.show();
    // The browser started and idle first: the show alone is timed.
    browser.ShowMessagePage(QStringLiteral("<html><body>ready</body></html>"));
    QElapsedTimer ready;
    ready.start();
    while (ready.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double cpuBefore = CpuMs(Descendants());
    QElapsedTimer timer;
    timer.start();
    const qint64 allowed = static_cast<qint64>(timeoutSeconds * 1000);
    browser.Navigate(QUrl::fromLocalFile(QString::fromStdString(path)));
    while (!(browser.HasDocument() && !browser.IsLoading()) && timer.elapsed() < allowed) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    auto* view = qobject_cast<QWebEngineView*>(browser.view());
    const qint64 left = allowed - timer.elapsed();
    if (left > 0 && RunViewerScript(*view->page(), QStringLiteral("document.body.scrollHeight"), static_cast<int>(left))) {
      shown.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      shown.depth = DomDepth(*view->page());
    }
    shown.cpuMs = CpuMs(Descendants()) - cpuBefore;
    report(shown);
    std::fflush(stdout);
    for (int pid : Descendants()) {
      if (pid != static_cast<int>(::getpid())) ::kill(pid, SIGKILL);
    }
    ::_exit(0);
  }
}

}  // namespace window_test
