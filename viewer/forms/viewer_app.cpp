#include "viewer/forms/viewer_app.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <memory>

#include "platform/qt/window_bus.h"
#include "viewer/copy_data.h"
#include "viewer/forms/logging.h"
#include "viewer/forms/main_form.h"
#include "viewer/hand_off.h"

Q_LOGGING_CATEGORY(lcWindows, "vocabrine.windows", QtWarningMsg)

using platform::WindowBus;
using platform::WindowMessage;

namespace {

const QString kWindowClass = QString::fromLatin1(kMainWindowClass);

// The windows and the application object of this process. The application
// is made only when this process opens a window: a start that hands its text
// on needs no display.
class ProgramHost : public ViewerStartHost {
 public:
  ProgramHost(int& argc, char** argv) : argc_(argc), argv_(argv) {}

  std::vector<std::string> FindMainWindows() override {
    const QStringList windows = form_ ? form_->bus().FindWindows() : WindowBus::FindWindows(kWindowClass);
    std::vector<std::string> out;
    for (const QString& w : windows) out.push_back(w.toStdString());
    return out;
  }

  std::string CreateMainWindow() override {
    if (!app_) {
      // The embedded browser shares its drawing contexts with the windows.
      QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
      app_ = std::make_unique<QApplication>(argc_, argv_);
      QApplication::setApplicationName(QStringLiteral("Vocabrine"));
    }
    form_ = std::make_unique<TVocabrineMainForm>();
    VocabrineMainForm = form_.get();
    form_->FormCreate();
    qCInfo(lcWindows).noquote() << "window opened:" << form_->windowId();
    return form_->windowId().toStdString();
  }

  bool SendSearchText(const std::string& window, const std::u16string& text) override {
    WindowMessage m;
    m.code = cdSearchText;
    const std::string data = SearchTextMessageData(text);
    m.data = QByteArray(data.data(), qsizetype(data.size()));
    const bool sent = Send(window, m);
    qCInfo(lcWindows).noquote() << (sent ? "search text handed to" : "no answer from") << QString::fromStdString(window);
    return sent;
  }

  void BringToFront(const std::string& window) override {
    WindowMessage m;
    m.message = platform::kMessageActivate;
    Send(window, m);
  }

  TVocabrineMainForm* form() const { return form_.get(); }
  QApplication* app() const { return app_.get(); }

 private:
  bool Send(const std::string& window, WindowMessage& m) {
    const QString target = QString::fromStdString(window);
    if (form_) return form_->bus().Send(target, m).has_value();
    m.sender = QStringLiteral("start-%1").arg(static_cast<qlonglong>(::getpid()));
    return WindowBus::SendTo(kWindowClass, target, m).has_value();
  }

  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;  // outlives the window
  std::unique_ptr<TVocabrineMainForm> form_;
};

// A termination signal closes the window as the user would, so that its
// settings are saved.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Caught from the start, so that a signal that arrives while the window is
// still being made is not lost (nor ends the program unsaved): it waits in
// the pipe until the window can close.
void CatchTerminationSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

void CloseOnTerminationSignals(TVocabrineMainForm& form) {
  if (g_signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
  QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
    form.close();
  });
}

}  // namespace

int VocabrineMain(int argc, char** argv) {
  const std::string commandLine = JoinCommandLine(argc, argv);
  ProgramHost host(argc, argv);
  // What escapes the start or the window is shown, and the program ends.
  CatchTerminationSignals();
  try {
    if (!StartViewer(commandLine, host)) return 0;
    CloseOnTerminationSignals(*host.form());
    host.app()->exec();
  } catch (const std::exception& e) {
    if (host.app()) QMessageBox::critical(nullptr, QStringLiteral("Vocabrine"), QString::fromUtf8(e.what()));
    qCWarning(lcWindows) << "ended by an error:" << e.what();
  } catch (...) {
    if (host.app()) QMessageBox::critical(nullptr, QStringLiteral("Vocabrine"), QString());
    qCWarning(lcWindows) << "ended by an error";
  }
  return 0;
}
