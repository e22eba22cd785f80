// Vocashelf, the dictionary manager: "-install" and "-uninstall" are the
// installer's calls; any other command line opens the main window.
#include <QApplication>
#include <exception>
#include <string>
#include <vector>

#include "manager/forms/main_form.h"
#include "manager/manager_settings.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_version.h"
#include "platform/qt/qt_texts.h"
#include "platform/registry.h"

VR_PROGRAM_VERSION_MARK(VR_PRODUCT_VERSION, VR_FILE_VERSION)

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const StartMode mode = ParseStartMode(arguments);
  // Handled before QApplication exists, so uninstalling needs no display and opens no window.
  if (mode == StartMode::kUninstall) {
    platform::Registry registry;
    RunUninstall(registry);
    return 0;
  }
  // Must come before any widget or message box; the Japanese Qt texts go in next so that the first
  // box already has them.
  QApplication app(argc, argv);
  platform::InstallJapaneseQtTexts(app);
  try {
    if (mode == StartMode::kInstall) {
      QApplication::beep();
      platform::Registry registry;
      const InstallNotice notice = InstallNoticeFor(registry);
      platform::ShowMessageBox(nullptr, QString::fromStdString(notice.text), QString::fromStdString(notice.title));
      return 0;
    }
    QApplication::setApplicationName(QStringLiteral("Vocashelf"));
    // Declared after app and inside the try, so the form is destroyed before app, and before a
    // catch block shows its box.
    TVSHMainForm form;
    // Set before show() and the event loop, so code run from either can already reach the form.
    VSHMainForm = &form;
    form.show();
    app.exec();
  } catch (const std::exception& e) {
    platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()), QStringLiteral("Vocashelf"), QMessageBox::Critical);
  } catch (...) {
    // What was thrown has no message to read, so the box has only its title and the critical icon.
    platform::ShowMessageBox(nullptr, QString(), QStringLiteral("Vocashelf"), QMessageBox::Critical);
  }
  return 0;
}
