// Helpers of window tests: waiting for the event loop, and the message boxes
// that a window would have shown.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "dictionary/dic_list.h"
#include "platform/qt/message_box.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/user_dic_fixture.h"

namespace window_test {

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
    platform::qt::SetMessageBoxHook([this](const QString& text, const QString& caption) {
      shown.emplace_back(text, caption);
      return QMessageBox::Ok;
    });
  }
  ~MessageBoxRecorder() { platform::qt::SetMessageBoxHook(nullptr); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<std::pair<QString, QString>> shown;  // text, caption
};

// Registers one small text user dictionary (id 7) in the viewer's default
// preference folder of home, so that a window opens without the
// no-dictionary message.
inline void RegisterSampleDictionary(const fixtures::ViewerHome& home, uint32_t id = 7) {
  const std::string code = "0123456789ABCDEF0123456789ABCDEF";
  VRTextItem item;
  item.headword = "辞書";
  item.forwardKeys = {"辞書", "じしょ"};
  item.keywordKeys = {"dictionary"};
  item.body = "<p>dictionary</p>";
  home.dir().Write("home/Documents/Vocabrine/Vocabrine Preferences/userdic/sample.html",
                   fixtures::TextDicFileBytes("サンプル", code, {item}));
  VRDicListDBItem r;
  r.status = "-";
  r.displayName = "サンプル";
  r.formatName = "VRText";
  r.sourcePath = home.PrefFolder() + "/userdic/sample.html";
  r.code = code;
  r.id = id;
  r.useForwardIndex = 1;
  ASSERT_TRUE(WriteDicList(home.PrefFolder().c_str(), {r}));
}

}  // namespace window_test
