#include "viewer/forms/version_check_host.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include "platform/path.h"
#include "platform/qt/http_get.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_version.h"
#include "platform/registry.h"
#include "viewer/startup.h"

namespace {

const QString kTitle = QStringLiteral("Vocabrine");

std::optional<std::string> FileVersionOf(const std::string& path) {
  const std::optional<platform::ProgramVersion> version = platform::ReadProgramVersion(path);
  if (!version || version->file.empty()) return std::nullopt;
  return version->file;
}

}  // namespace

WindowVersionCheckHost::WindowVersionCheckHost(QWidget* window, std::string programPath,
                                               std::function<void()> openHomePage)
    : window_(window), programPath_(std::move(programPath)), openHomePage_(std::move(openHomePage)) {}

std::optional<std::string> WindowVersionCheckHost::ViewerVersion() { return FileVersionOf(programPath_); }

bool WindowVersionCheckHost::ManagerExists() { return platform::IsRegularFile(ManagerPath()); }

std::optional<std::string> WindowVersionCheckHost::ManagerVersion() { return FileVersionOf(ManagerPath()); }

LatestVersionFetch WindowVersionCheckHost::FetchLatestVersions() {
  LatestVersionFetch fetched;
  const std::optional<std::string> address = WebSiteAddress(ReadWebHost(), kLatestVersionPath);
  if (!address) return fetched;
  const platform::HttpGetResult got =
      platform::HttpGet(QString::fromStdString(*address), kLatestVersionTimeoutMs, kLatestVersionMaxBytes);
  using Failure = platform::HttpGetResult::Failure;
  switch (got.failure) {
    case Failure::kNone:
      fetched.failure = LatestVersionFetch::Failure::kNone;
      fetched.body = got.body.toStdString();
      break;
    case Failure::kTooLarge:
      fetched.failure = LatestVersionFetch::Failure::kTooLarge;
      break;
    case Failure::kRedirectRefused:
      fetched.failure = LatestVersionFetch::Failure::kRedirectRefused;
      fetched.redirectScheme = got.redirectScheme.toStdString();
      break;
    case Failure::kConnection:
      break;
  }
  return fetched;
}

void WindowVersionCheckHost::Tell(const std::string& text) {
  platform::ShowMessageBox(window_, QString::fromStdString(text), kTitle);
}

bool WindowVersionCheckHost::Ask(const std::string& text) {
  return platform::ShowMessageBox(window_, QString::fromStdString(text), kTitle, QMessageBox::Question,
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void WindowVersionCheckHost::OpenHomePage() { openHomePage_(); }

void WindowVersionCheckHost::RecordCheck() {
  platform::Registry reg;
  // Not recorded, the automatic check only comes round again sooner.
  if (reg.OpenKey(platform::kViewerRegistryKey, true)) (void)reg.WriteDateTime("last_version_checked", OleDateNow());
}

std::string WindowVersionCheckHost::ManagerPath() const {
  return platform::JoinPath(platform::FolderOf(programPath_), kManagerProgramName);
}
