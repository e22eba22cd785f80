// Real viewer processes handing search texts to each other.
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <signal.h>
#include <sys/stat.h>

#include "platform/qt/window_bus.h"
#include "platform/registry.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/qt_window_test_support.h"
#include "viewer/forms/main_form.h"
#include "viewer/window_settings.h"

#ifndef VR_VOCABRINE_PATH
#error "VR_VOCABRINE_PATH names the viewer program"
#endif

namespace {

using window_test::WaitUntil;

// One viewer process and what it logged.
class Viewer {
 public:
  explicit Viewer(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vocabrine.windows.info=true"));
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(VR_VOCABRINE_PATH), arguments);
  }
  ~Viewer() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  const QString& log() {
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
  }
  bool Logged(const QString& line) {
    return WaitUntil([&] { return log().contains(line); }, 20000);
  }
  bool Finished(int timeoutMs = 30000) {
    return WaitUntil([&] { return process_.state() == QProcess::NotRunning; }, timeoutMs);
  }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
  QString log_;
};

QStringList Windows() { return platform::WindowBus::FindWindows(QString::fromLatin1(kMainWindowClass)); }

TEST(HandOffProcessTest, SecondStartHandsItsTextOverAndDashFReachesEveryWindow) {
  test_support::SettingsSandbox sandbox;
  window_test::RegisterSampleDictionary(sandbox);

  Viewer first({});
  ASSERT_TRUE(WaitUntil([] { return Windows().size() == 1; })) << first.log().toStdString();
  const QString firstId = Windows()[0];

  // A second start with a text: the first window searches it, and the start
  // ends without a window of its own.
  Viewer handOff({QStringLiteral("-s辞書 言葉")});  // as the shell passes -s"辞書 言葉"
  ASSERT_TRUE(handOff.Finished());
  EXPECT_EQ(handOff.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(handOff.process().exitCode(), 0);
  EXPECT_TRUE(first.Logged(QStringLiteral("search text received: 辞書 言葉"))) << first.log().toStdString();
  EXPECT_TRUE(handOff.log().contains(QStringLiteral("search text handed to ") + firstId)) << handOff.log().toStdString();
  EXPECT_FALSE(handOff.log().contains(QStringLiteral("window opened")));
  EXPECT_EQ(Windows(), QStringList{firstId});

  // A second window; -f hands the text to both, without -f only the first
  // (the oldest) takes it.
  Viewer second({});
  ASSERT_TRUE(WaitUntil([] { return Windows().size() == 2; })) << second.log().toStdString();
  Viewer both({QStringLiteral("-f"), QStringLiteral("-s両方")});
  ASSERT_TRUE(both.Finished());
  EXPECT_EQ(both.process().exitCode(), 0);
  EXPECT_TRUE(first.Logged(QStringLiteral("search text received: 両方")));
  EXPECT_TRUE(second.Logged(QStringLiteral("search text received: 両方"))) << second.log().toStdString();
  Viewer one({QStringLiteral("-u+4E00")});
  ASSERT_TRUE(one.Finished());
  EXPECT_TRUE(first.Logged(QStringLiteral("search text received: 一")));
  EXPECT_FALSE(second.log().contains(QStringLiteral("search text received: 一")));
  EXPECT_EQ(Windows().size(), 2);

  // Closed as the session closes them, the windows save their settings.
  second.process().terminate();
  ASSERT_TRUE(second.Finished());
  first.process().terminate();
  ASSERT_TRUE(first.Finished());
  EXPECT_EQ(first.process().exitCode(), 0);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_TRUE(Windows().isEmpty());
  platform::Registry reg;
  EXPECT_TRUE(reg.KeyExists(*WindowSettingsKey(1) + kMainFormSubkey));
  EXPECT_TRUE(reg.KeyExists(*WindowSettingsKey(2) + kMainFormSubkey));
}

TEST(HandOffProcessTest, AStartWithTextAndNoWindowSearchesInItsOwn) {
  test_support::SettingsSandbox sandbox;
  window_test::RegisterSampleDictionary(sandbox);
  Viewer alone({QStringLiteral("-s単独")});
  EXPECT_TRUE(alone.Logged(QStringLiteral("search text received: 単独"))) << alone.log().toStdString();
  EXPECT_TRUE(alone.log().contains(QStringLiteral("window opened")));
  ASSERT_TRUE(WaitUntil([] { return Windows().size() == 1; }));
  alone.process().terminate();
  ASSERT_TRUE(alone.Finished());
  EXPECT_EQ(alone.process().exitCode(), 0);
}

// A runtime folder so deep that a socket's path cannot fit a socket address
// (as `make run` from a clone in a deep folder makes it): the window still
// lists itself, searches its own start's text, takes the texts of later
// starts and saves its settings.
TEST(HandOffProcessTest, WindowsListenInADeepRuntimeFolder) {
  test_support::SettingsSandbox sandbox;
  window_test::RegisterSampleDictionary(sandbox);
  std::string deep = sandbox.Path("run");
  while (deep.size() < 130) deep += "/a-rather-long-folder-name";
  std::filesystem::create_directories(deep);
  ::chmod(deep.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);  // the sandbox puts it back

  Viewer first({QStringLiteral("-s深い")});
  EXPECT_TRUE(first.Logged(QStringLiteral("search text received: 深い"))) << first.log().toStdString();
  ASSERT_TRUE(WaitUntil([] { return Windows().size() == 1; })) << first.log().toStdString();
  EXPECT_FALSE(first.log().contains(QStringLiteral("no window socket")));
  Viewer handOff({QStringLiteral("-s次")});
  ASSERT_TRUE(handOff.Finished());
  EXPECT_FALSE(handOff.log().contains(QStringLiteral("window opened")));
  EXPECT_TRUE(first.Logged(QStringLiteral("search text received: 次"))) << first.log().toStdString();
  first.process().terminate();
  ASSERT_TRUE(first.Finished());
  EXPECT_TRUE(Windows().isEmpty());
  platform::Registry reg;
  EXPECT_TRUE(reg.KeyExists(*WindowSettingsKey(1) + kMainFormSubkey));
}

// With nothing registered the window tells so in a modal box once it is up;
// a termination signal still ends the program, closing the box and saving
// the window's settings.
TEST(HandOffProcessTest, TerminationSignalsEndAWindowThatShowsItsFirstMessage) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    test_support::SettingsSandbox sandbox;
    Viewer viewer({});
    ASSERT_TRUE(viewer.Logged(QStringLiteral("window opened"))) << viewer.log().toStdString();
    ASSERT_TRUE(WaitUntil([] { return Windows().size() == 1; }));
    QThread::msleep(300);  // the box is up by now
    ::kill(pid_t(viewer.process().processId()), signal);
    ASSERT_TRUE(viewer.Finished(10000)) << viewer.log().toStdString();
    EXPECT_EQ(viewer.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.process().exitCode(), 0);
    platform::Registry reg;
    EXPECT_TRUE(reg.KeyExists(*WindowSettingsKey(1) + kMainFormSubkey));
  }
}

}  // namespace
