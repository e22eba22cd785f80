/*
 * Passes files, web addresses and programs to the desktop through Qt, refusing an empty file path
 * and addresses that are not http or https.
 */
#include "platform/qt/shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace platform::qt {

bool OpenWithDefaultProgram(const QString& path) {
  if (path.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool OpenWebAddress(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) return false;
  return QDesktopServices::openUrl(u);
}

bool StartProgram(const QString& path, const QStringList& arguments) {
  // True means that the process started, not that it succeeded.
  return QProcess::startDetached(path, arguments);
}

QString ProgramPath() { return QCoreApplication::applicationFilePath(); }

}  // namespace platform::qt
