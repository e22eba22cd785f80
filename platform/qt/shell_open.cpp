#include "platform/qt/shell_open.h"

#include <QDesktopServices>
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

}  // namespace platform
