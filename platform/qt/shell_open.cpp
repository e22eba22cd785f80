/*
 * Opens files and web addresses and starts programs, either through Qt or through one hook shared
 * by the whole process. When a hook is set, its answer is returned in place of the desktop's. An
 * empty file path or an unfit address is refused before the hook is asked, so tests see the same
 * refusals as users.
 */
#include "platform/qt/shell_open.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QUrl>

namespace platform {

namespace {
ShellHook& Hook() {
  // Made at the first call, so a hook can be set even during static initialisation.
  static ShellHook hook;
  return hook;
}
}  // namespace

void SetShellHook(ShellHook hook) { Hook() = std::move(hook); }

bool OpenWithDefaultProgram(const std::string& path) {
  if (path.empty()) return false;
  if (Hook()) return Hook()({ShellRequest::kOpenFile, path, {}});
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool OpenUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  // Only web addresses: another scheme could start whatever program is
  // registered for it.
  if (!parsed.isValid() || (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")))
    return false;
  // The hook gets the address as the caller wrote it, the desktop the parsed one.
  if (Hook()) return Hook()({ShellRequest::kOpenUrl, url, {}});
  return QDesktopServices::openUrl(parsed);
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
  if (Hook()) return Hook()({ShellRequest::kStartProgram, path, arguments});
  QStringList args;
  for (const std::string& a : arguments) args.push_back(QString::fromStdString(a));
  return QProcess::startDetached(QString::fromStdString(path), args);
}

std::string RunningProgramPath() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace platform
