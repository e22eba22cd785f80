// Vocashelf, the dictionary manager: "-install" and "-uninstall" are the
// installer's calls; any other command line opens the main window.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "manager/forms/main_form.h"
#include "manager/manager_settings.h"
#include "platform/qt/program_version.h"
#include "platform/qt/qt_texts.h"
#include "platform/registry.h"

VR_PROGRAM_VERSION_MARK(VR_PRODUCT_VERSION, VR_FILE_VERSION)

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const StartMode mode = ParseStartMode(arguments);
  if (mode == StartMode::kUninstall) {
    platform::Registry registry;
    RunUninstall(registry);
    return 0;
  }
  QApplication app(argc, argv);
  platform::InstallJapaneseQtTexts(app);
  try {
    if (mode == StartMode::kInstall) {
      QApplication::beep();
      platform::Registry registry;
      const InstallNotice notice = InstallNoticeFor(registry);
      QMessageBox::information(nullptr, QString::fromStdString(notice.title),
                               QString::fromStdString(notice.text));
      return 0;
    }
    QApplication::setApplicationName(QStringLiteral("Vocashelf"));
    TVSHMainForm form;
    VSHMainForm = &form;
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Vocashelf"), QString::fromUtf8(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QStringLiteral("Vocashelf"), QString());
  }
  return 0;
}
