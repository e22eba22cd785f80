/*
 * Answers the version check's questions and carries out its requests: it reads the file versions
 * of the viewer and the manager, gets the latest-versions text from the web site, shows messages
 * and records when a check was made. The fetch has two forms that share one request slot.
 * StartFetch returns at once and reports through a callback, while FetchLatestVersions wraps it in
 * a modal waiting box and returns the outcome. Both hand back a LatestVersionFetch, into which the
 * transport's own result is translated first.
 */
#include "viewer/forms/version_check_host.h"

#include <QByteArray>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/path.h"
#include "platform/qt/http_get.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_version.h"
#include "platform/registry.h"
#include "viewer/startup.h"

namespace {

const QString kTitle = QStringLiteral("Vocabrine");

// An unreadable version and an empty one both come back as nullopt, so callers have a single
// "unknown" case.
std::optional<std::string> FileVersionOf(const std::string& path) {
  const std::optional<platform::ProgramVersion> version = platform::ReadProgramVersion(path);
  if (!version || version->file.empty()) return std::nullopt;
  return version->file;
}

// What the request gave, as the check tells it; site is the web site as set.
LatestVersionFetch FetchOf(const platform::HttpGetResult& got, const std::string& site, int timeoutMs) {
  using Failure = platform::HttpGetResult::Failure;
  using Cause = platform::HttpGetResult::Cause;
  LatestVersionFetch fetched;
  fetched.site = site;
  // Rounds to the nearest second but never below 1: 1500 ms gives 2, 1400 ms gives 1, and 300 ms,
  // which would round to 0, also gives 1.
  fetched.timeoutSeconds = std::max(1, (timeoutMs + 500) / 1000);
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
    case Failure::kCancelled:
      fetched.failure = LatestVersionFetch::Failure::kCancelled;
      break;
    case Failure::kConnection:
      // The cause matters only for connection failures; one without a closer match stays the
      // general kConnection.
      fetched.failure = got.cause == Cause::kTimedOut     ? LatestVersionFetch::Failure::kTimedOut
                        : got.cause == Cause::kRefused    ? LatestVersionFetch::Failure::kRefused
                        : got.cause == Cause::kBadAddress ? LatestVersionFetch::Failure::kBadAddress
                                                          : LatestVersionFetch::Failure::kConnection;
      break;
  }
  return fetched;
}

}  // namespace

// window is borrowed and becomes the parent of the boxes. openHomePage is called without a test
// for empty, so it must hold a function.
WindowVersionCheckHost::WindowVersionCheckHost(QWidget* window, std::string programPath,
                                               std::function<void()> openHomePage, int timeoutMs)
    : window_(window),
      programPath_(std::move(programPath)),
      openHomePage_(std::move(openHomePage)),
      timeoutMs_(timeoutMs) {}

WindowVersionCheckHost::~WindowVersionCheckHost() = default;

std::optional<std::string> WindowVersionCheckHost::ViewerVersion() { return FileVersionOf(programPath_); }

// Separate from ManagerVersion, since the file can be there and still yield no version.
bool WindowVersionCheckHost::ManagerExists() { return platform::IsRegularFile(ManagerPath()); }

std::optional<std::string> WindowVersionCheckHost::ManagerVersion() { return FileVersionOf(ManagerPath()); }

void WindowVersionCheckHost::StartFetch(std::function<void(const LatestVersionFetch&)> done) {
  const std::string site = ReadWebHost();
  // A host that names no web site reaches the request as no address, which
  // it reports as such.
  const std::optional<std::string> address = WebSiteAddress(site, kLatestVersionPath);
  // The member keeps the request alive after this call returns; starting another fetch replaces
  // it. The callback holds its own copies of site and timeout and does not use this object.
  request_ = std::make_unique<platform::HttpRequest>(
      QString::fromStdString(address.value_or(std::string())), timeoutMs_, kLatestVersionMaxBytes,
      [done = std::move(done), site, timeoutMs = timeoutMs_](const platform::HttpGetResult& got) {
        done(FetchOf(got, site, timeoutMs));
      });
}

LatestVersionFetch WindowVersionCheckHost::FetchLatestVersions() {
  QDialog waiting(window_);
  waiting.setObjectName(QString::fromLatin1(kVersionCheckWaitingName));
  waiting.setWindowTitle(kTitle);
  waiting.setMinimumWidth(320);
  auto* column = new QVBoxLayout(&waiting);
  column->addWidget(new QLabel(QString::fromUtf8(kCheckingText), &waiting));
  auto* bar = new QProgressBar(&waiting);
  bar->setRange(0, 0);  // a marquee: the answer has no known end
  bar->setTextVisible(false);
  column->addWidget(bar);
  auto* stop = new QPushButton(QString::fromUtf8(kStopCheckingText), &waiting);
  // Buttons in a QDialog are auto-default, so without this the Enter key could stop the check.
  stop->setAutoDefault(false);
  column->addWidget(stop, 0, Qt::AlignRight);
  // Escape or closing the box also rejects the dialog, and so ends the same way as this button.
  QObject::connect(stop, &QPushButton::clicked, &waiting, &QDialog::reject);

  std::optional<LatestVersionFetch> got;
  // The callback refers to got and waiting, locals of this function, so the request must not
  // outlast the call.
  StartFetch([&](const LatestVersionFetch& fetched) {
    got = fetched;
    waiting.accept();
  });
  // The report comes from the event loop, which the box runs.
  const bool answered = waiting.exec() == QDialog::Accepted && got;
  // Dropped on both outcomes, before those locals go away.
  request_.reset();
  if (answered) return *got;
  // Only the failure is set here; site and timeout keep their defaults.
  LatestVersionFetch stopped;
  stopped.failure = LatestVersionFetch::Failure::kCancelled;
  return stopped;
}

void WindowVersionCheckHost::Tell(const std::string& text) {
  platform::ShowMessageBox(window_, QString::fromStdString(text), kTitle);
}

// Any result other than Yes counts as a no.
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

// The manager is looked for in the viewer program's own folder.
std::string WindowVersionCheckHost::ManagerPath() const {
  return platform::JoinPath(platform::FolderOf(programPath_), kManagerProgramName);
}
