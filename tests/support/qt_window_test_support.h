// Helpers of window tests: waiting for the event loop, and the message boxes
// that a window would have shown.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/dic_list.h"
#include "platform/qt/message_box.h"
#include "platform/qt/shell_open.h"
#include "tests/support/settings_sandbox.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace window_test {

// The Qt application of a window test program, made before the first test
// runs (listing the tests needs none, and so no display). Every test file
// that includes this header shares the one environment.
class QtApplicationEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The viewer's embedded browser shares its drawing contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};
inline testing::Environment* const kQtApplication = testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Runs the event loop until done() holds or the time is up; done()'s last
// answer.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Records every message box instead of showing it (OK is the answer).
class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    platform::SetMessageBoxHook([this](const QString& text, const QString& caption) {
      shown.emplace_back(text, caption);
      if (whileShown) whileShown();
      return QMessageBox::Ok;
    });
  }
  ~MessageBoxRecorder() { platform::SetMessageBoxHook(nullptr); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::pair<QString, QString>> shown;  // text, caption
  std::function<void()> whileShown;                // runs where the box would wait for the user
};

// A message box as it was on the screen: its text and how its label reads it.
struct ShownMessageBox {
  QString text;
  Qt::TextFormat format = Qt::AutoText;
};
// Runs show(), which puts up a real modal message box (no hook set), and
// answers the box with its No, else its Escape or its only button; what
// the box showed, or nothing when no box came.
inline std::optional<ShownMessageBox> AnswerRealMessageBox(const std::function<void()>& show) {
  std::optional<ShownMessageBox> seen;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    seen = ShownMessageBox{box->text(), label ? label->textFormat() : box->textFormat()};
    poll.stop();
    QAbstractButton* answer = box->button(QMessageBox::No);
    if (!answer) answer = box->escapeButton();
    if (!answer) answer = box->buttons().value(0);
    if (answer) answer->click();
  });
  poll.start();
  show();
  poll.stop();
  return seen;
}

// Records every open and program start instead of handing it to the
// desktop; answers with `works`.
class ShellRecorder {
 public:
  ShellRecorder() {
    platform::SetShellHook([this](const platform::ShellRequest& r) {
      requests.push_back(r);
      return works;
    });
  }
  ~ShellRecorder() { platform::SetShellHook(nullptr); }
  ShellRecorder(const ShellRecorder&) = delete;
  ShellRecorder& operator=(const ShellRecorder&) = delete;

  std::vector<platform::ShellRequest> requests;
  bool works = true;
};

// Writes a text user dictionary of the items at `file` (relative to the
// sandbox's preference folder) and gives its record, searched forward.
inline VRDicListDBItem TextDictionaryRecord(const test_support::SettingsSandbox& sandbox, const std::string& title,
                                            const std::string& file, const std::string& code, uint32_t id,
                                            const std::vector<VRTextItem>& items) {
  sandbox.WritePref(file, fixtures::TextDicFileBytes(title, code, items));
  VRDicListDBItem r;
  r.status = "-";
  r.displayName = title;
  r.formatName = "VRText";
  r.sourcePath = sandbox.prefFolder() + "/" + file;
  r.code = code;
  r.id = id;
  r.useForwardIndex = 1;
  return r;
}

// Registers a text user dictionary of the items (id 7 unless told) in the
// sandbox's preference folder.
inline void RegisterTextDictionary(const test_support::SettingsSandbox& sandbox, const std::string& title,
                                   const std::vector<VRTextItem>& items, uint32_t id = 7) {
  const VRDicListDBItem r = TextDictionaryRecord(sandbox, title, "userdic/dic" + std::to_string(id) + ".html",
                                                 "0123456789ABCDEF0123456789ABCDEF", id, items);
  ASSERT_TRUE(WriteDicList(sandbox.prefFolder().c_str(), {r}));
}

// Registers one small text user dictionary (id 7) in the sandbox's
// preference folder, so that a window opens without the no-dictionary
// message.
inline void RegisterSampleDictionary(const test_support::SettingsSandbox& sandbox, uint32_t id = 7) {
  VRTextItem item;
  item.headword = "辞書";
  item.forwardKeys = {"辞書", "じしょ"};
  item.keywordKeys = {"dictionary"};
  item.body = "<p>dictionary</p>";
  RegisterTextDictionary(sandbox, "サンプル", {item}, id);
}

// Whether a body browser's page shows the text; asks again while a page may
// still be loading.
template <class Browser>
bool Shows(Browser* browser, const QString& text, int timeoutMs = 10000) {
  return WaitUntil(
      [&] {
        // The answer may come after this wait has given up: it owns its state.
        auto got = std::make_shared<std::optional<QString>>();
        browser->ToPlainText([got](const QString& t) { *got = t; });
        return WaitUntil([&] { return got->has_value(); }, 5000) && (*got)->contains(text);
      },
      timeoutMs);
}

}  // namespace window_test
