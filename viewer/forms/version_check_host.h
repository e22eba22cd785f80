// The version check of one viewer window: the programs' files beside the
// running program, the web site, the window's message boxes and the
// settings, as the check asks for them. The site is asked while the window
// goes on: from the menu behind a box that says so and can stop it, in the
// automatic check without a word.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "viewer/version_check.h"

namespace platform {
class HttpRequest;
}  // namespace platform

// The box shown while the check from the menu waits (for the window tests).
inline constexpr char kVersionCheckWaitingName[] = "VersionCheckWaiting";

class WindowVersionCheckHost : public VersionCheckHost {
 public:
  // programPath: the running viewer, beside which the manager lies;
  // openHomePage: how the window opens the home page; timeoutMs: how long
  // the site is waited for.
  WindowVersionCheckHost(QWidget* window, std::string programPath, std::function<void()> openHomePage,
                         int timeoutMs = kLatestVersionTimeoutMs);
  ~WindowVersionCheckHost() override;

  std::optional<std::string> ViewerVersion() override;
  bool ManagerExists() override;
  std::optional<std::string> ManagerVersion() override;
  // Waited for behind a modal box that says so, whose button (or Escape)
  // stops it: the window takes no input meanwhile, but its other events go
  // on and the box answers.
  LatestVersionFetch FetchLatestVersions() override;
  void Tell(const std::string& text) override;
  bool Ask(const std::string& text) override;
  void OpenHomePage() override;
  void RecordCheck() override;

  // The latest-version file without a box and without waiting: done gets it
  // from the event loop. One fetch at a time; destroying the host abandons
  // it without a report.
  void StartFetch(std::function<void(const LatestVersionFetch&)> done);

 private:
  std::string ManagerPath() const;

  QWidget* window_;
  std::string programPath_;
  std::function<void()> openHomePage_;
  int timeoutMs_;
  std::unique_ptr<platform::HttpRequest> request_;
};
