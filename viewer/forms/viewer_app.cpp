#include "viewer/forms/viewer_app.h"

#include <QApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>
#include <memory>

#include "platform/qt/message_box.h"
#include "platform/qt/qt_texts.h"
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

// A termination signal closes the window as the user would, so that its
// settings are saved. Before the window is being made the signals keep
// their default action (the program simply ends); from then on they are
// caught and wait in a pipe until the window's event loop reads them. A
// signal that comes while an earlier one still waits ends the program at
// once, whatever holds it.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalPending = 0;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnTerminationSignal(int signal) {
  if (g_signalPending) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  g_signalPending = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void CatchTerminationSignals() {
  if (g_signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kTerminationSignals) ::sigaction(signal, &action, nullptr);
}

// Read by any event loop that runs, a dialog's included: open dialogs and
// menus are closed first, then the window, and every loop ends.
void CloseOnTerminationSignals(TVocabrineMainForm& form) {
  if (g_signalPipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
  QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form] {
    char byte;
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
    g_signalPending = 0;
    qCInfo(lcWindows) << "termination signal: closing";
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    while (QWidget* modal = QApplication::activeModalWidget()) {
      if (!modal->close()) break;
    }
    if (form.close()) QCoreApplication::quit();
  });
}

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
    // From here on a termination signal closes the window rather than
    // ending the program unsaved.
    CatchTerminationSignals();
    if (!app_) {
      // The embedded browser shares its drawing contexts with the windows.
      QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
      app_ = std::make_unique<QApplication>(argc_, argv_);
      QApplication::setApplicationName(QStringLiteral("Vocabrine"));
      platform::InstallJapaneseQtTexts(*app_);
    }
    form_ = std::make_unique<TVocabrineMainForm>();
    VocabrineMainForm = form_.get();
    CloseOnTerminationSignals(*form_);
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
    // This process's own window takes its messages directly, also when it
    // could not listen (its id is then empty).
    if (form_ && target == form_->windowId()) {
      m.sender = form_->windowId();
      form_->Dispatch(m);
      return true;
    }
    if (form_) return form_->bus().Send(target, m).has_value();
    m.sender = QStringLiteral("start-%1").arg(static_cast<qlonglong>(::getpid()));
    return WindowBus::SendTo(kWindowClass, target, m).has_value();
  }

  int& argc_;
  char** argv_;
  std::unique_ptr<QApplication> app_;  // outlives the window
  std::unique_ptr<TVocabrineMainForm> form_;
};

}  // namespace

int VocabrineMain(int argc, char** argv) {
  const std::string commandLine = JoinCommandLine(argc, argv);
  ProgramHost host(argc, argv);
  // What escapes the start or the window is shown, and the program ends.
  try {
    if (!StartViewer(commandLine, host)) return 0;
    host.app()->exec();
  } catch (const std::exception& e) {
    if (host.app()) platform::ShowMessageBox(nullptr, QString::fromUtf8(e.what()), QStringLiteral("Vocabrine"),
                                              QMessageBox::Critical);
    qCWarning(lcWindows) << "ended by an error:" << e.what();
  } catch (...) {
    if (host.app()) platform::ShowMessageBox(nullptr, QString(), QStringLiteral("Vocabrine"), QMessageBox::Critical);
    qCWarning(lcWindows) << "ended by an error";
  }
  return 0;
}
