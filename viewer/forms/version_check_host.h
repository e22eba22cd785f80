// The version check of one viewer window: the programs' files beside the
// running program, the web site, the window's message boxes and the
// settings, as the check asks for them.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "viewer/version_check.h"

class WindowVersionCheckHost : public VersionCheckHost {
 public:
  // programPath: the running viewer, beside which the manager lies;
  // openHomePage: how the window opens the home page.
  WindowVersionCheckHost(QWidget* window, std::string programPath, std::function<void()> openHomePage);

  std::optional<std::string> ViewerVersion() override;
  bool ManagerExists() override;
  std::optional<std::string> ManagerVersion() override;
  LatestVersionFetch FetchLatestVersions() override;
  void Tell(const std::string& text) override;
  bool Ask(const std::string& text) override;
  void OpenHomePage() override;
  void RecordCheck() override;

 private:
  std::string ManagerPath() const;

  QWidget* window_;
  std::string programPath_;
  std::function<void()> openHomePage_;
};
