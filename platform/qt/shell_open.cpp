#include "platform/qt/shell_open.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QUrl>

namespace platform {

bool OpenWithDefaultProgram(const std::string& path) {
  if (path.empty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool OpenUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  if (!parsed.isValid() || parsed.isRelative()) return false;
  return QDesktopServices::openUrl(parsed);
}

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
  QStringList args;
  for (const std::string& a : arguments) args.push_back(QString::fromStdString(a));
  return QProcess::startDetached(QString::fromStdString(path), args);
}

std::string RunningProgramPath() { return QCoreApplication::applicationFilePath().toStdString(); }

}  // namespace platform
