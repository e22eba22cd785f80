/*
 * Checks the window bus over real local sockets: message framing, finding and messaging windows,
 * dead or silent sockets, deep runtime folders and the folder's access rights. ReceiverThread
 * plays another window, with its bus and event loop on a second thread, so that a blocking send
 * from the test thread can be answered. SilentSocket instead makes bare sockets that never reply.
 * Tests that touch the folder declare a SettingsSandbox first, so it is destroyed last, after the
 * windows that live in it.
 */
#include "platform/qt/window_bus.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "tests/support/qt_window_test_support.h"
#include "tests/support/settings_sandbox.h"

namespace {

using platform::WindowBus;
using platform::WindowMessage;

const QString kClass = QStringLiteral("BusTestWindow");

// A window listening on its own thread, as another process's window would.
class ReceiverThread {
 public:
  // Returns only after the thread has published its id and loop, so id() and the destructor can be
  // used straight away.
  explicit ReceiverThread(int32_t answer) {
    thread_.reset(QThread::create([this, answer] {
      WindowBus bus(kClass);
      QEventLoop loop;
      bus.Listen([this, answer](const WindowMessage& m) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.push_back(m);
        return answer;
      });
      {
        std::lock_guard<std::mutex> lock(mutex_);
        id_ = bus.id();
        loop_ = &loop;
      }
      ready_ = true;
      loop.exec();
    }));
    thread_->start();
    while (!ready_) QThread::msleep(5);
  }
  ~ReceiverThread() {
    // Queued, because ready_ is set before exec() starts: a direct quit() on a loop not yet
    // running would be lost, while a posted one is handled once the loop runs. The wait then keeps
    // the members alive until the lambda has stopped using them.
    QMetaObject::invokeMethod(loop_, "quit", Qt::QueuedConnection);
    thread_->wait();
  }
  QString id() {
    std::lock_guard<std::mutex> lock(mutex_);
    return id_;
  }
  std::vector<WindowMessage> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  std::unique_ptr<QThread> thread_;
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  QString id_;
  QEventLoop* loop_ = nullptr;
  std::vector<WindowMessage> received_;
};

// A socket of the window class that nobody answers: bound and, if asked,
// listening, but never accepting.
int SilentSocket(const QString& folder, const std::string& name, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = folder.toStdString() + "/" + name;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Without listen() a connect is refused, as with a file left by a dead process. With it the
  // kernel queues the connection, so connecting succeeds though no accept follows.
  if (listening) {
    EXPECT_EQ(::listen(fd, 4), 0);
  }
  return fd;
}

TEST(WindowBusTest, FramesArriveInPiecesAndBadOnesAreRefused) {
  WindowMessage m;
  m.code = 104;
  m.sender = QStringLiteral("w1");
  m.data = QByteArray("\x42\x30\0\0", 4);
  const QByteArray frame = platform::EncodeWindowMessage(m);
  // Tries every proper prefix, the empty one included. complete starts as true so that a decoder
  // that does not clear it fails.
  for (qsizetype n = 0; n < frame.size(); ++n) {
    bool complete = true;
    size_t used = 0;
    EXPECT_FALSE(platform::DecodeWindowMessage(std::string_view(frame.constData(), size_t(n)), &complete, &used));
    EXPECT_FALSE(complete) << n;
  }
  bool complete = false;
  size_t used = 0;
  auto decoded = platform::DecodeWindowMessage(std::string_view(frame.constData(), size_t(frame.size())),
                                                   &complete, &used);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(used, size_t(frame.size()));
  EXPECT_EQ(decoded->code, 104u);
  EXPECT_EQ(decoded->sender, m.sender);
  EXPECT_EQ(decoded->data, m.data);

  QByteArray wrongMagic = frame;
  wrongMagic[1] = 'X';
  // With no sender and no data, the frame's last byte belongs to the data length, so changing it
  // alters only that length.
  QByteArray huge = platform::EncodeWindowMessage(WindowMessage{});
  huge[huge.size() - 1] = char(0x7F);  // data length far above the limit
  for (const QByteArray& bad : {wrongMagic, huge}) {
    EXPECT_FALSE(platform::DecodeWindowMessage(std::string_view(bad.constData(), size_t(bad.size())), &complete, &used));
    EXPECT_TRUE(complete);  // refused at once, not waited for
  }

  const QByteArray answer = platform::EncodeWindowAnswer(-1);
  // A handler may return -1, so it must come back as a value, distinct from nullopt. Eight bytes
  // are a whole answer, five only a part.
  EXPECT_EQ(platform::DecodeWindowAnswer(std::string_view(answer.constData(), 8), &complete), -1);
  EXPECT_FALSE(platform::DecodeWindowAnswer(std::string_view(answer.constData(), 5), &complete));
  EXPECT_FALSE(complete);
}

TEST(WindowBusTest, WindowsAreFoundOldestFirstAndAnswerMessages) {
  test_support::SettingsSandbox sandbox;
  ReceiverThread first(7);
  WindowBus second(kClass);
  int32_t selfCalls = 0;
  ASSERT_TRUE(second.Listen([&](const WindowMessage& m) {
    ++selfCalls;
    return int32_t(m.code);
  }));
  EXPECT_EQ(second.FindWindows(), (QStringList{first.id(), second.id()}));
  EXPECT_EQ(WindowBus::FindWindows(kClass), (QStringList{first.id(), second.id()}));

  WindowMessage m;
  m.code = 104;
  m.data = QByteArray("data");
  EXPECT_EQ(second.Send(first.id(), m), 7);
  ASSERT_EQ(first.received().size(), 1u);
  EXPECT_EQ(first.received()[0].sender, second.id());
  EXPECT_EQ(first.received()[0].data, QByteArray("data"));

  // A message to itself is handled at once, without the socket.
  EXPECT_EQ(second.Send(second.id(), m), 104);
  EXPECT_EQ(selfCalls, 1);

  // Bytes that are no message are dropped; the window still answers the next.
  QLocalSocket raw;
  raw.connectToServer(platform::WindowBusFolder(kClass) + '/' + first.id());
  ASSERT_TRUE(raw.waitForConnected(2000));
  raw.write("GARBAGE!");
  raw.waitForBytesWritten(2000);
  raw.waitForDisconnected(2000);
  EXPECT_EQ(second.Send(first.id(), m), 7);
  // One message came before the garbage and one after it, so the garbage never reached the
  // handler.
  EXPECT_EQ(first.received().size(), 2u);
}

TEST(WindowBusTest, DeadSocketsAreRemovedAndSilentWindowsTimeOut) {
  test_support::SettingsSandbox sandbox;
  const QString folder = platform::WindowBusFolder(kClass);
  ASSERT_FALSE(folder.isEmpty());
  const int dead = SilentSocket(folder, "w00000000000000000001-0000000001-000000", false);
  ::close(dead);  // the file stays, nobody listens
  const int silent = SilentSocket(folder, "w00000000000000000002-0000000002-000000", true);
  // Only the silent socket accepts a connection, so it counts as live; the refused one is left out
  // and its file deleted, which the next line checks.
  EXPECT_EQ(WindowBus::FindWindows(kClass), QStringList{QStringLiteral("w00000000000000000002-0000000002-000000")});
  EXPECT_FALSE(std::filesystem::exists(folder.toStdString() + "/w00000000000000000001-0000000001-000000"));

  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(WindowBus::SendTo(kClass, QStringLiteral("w00000000000000000002-0000000002-000000"), WindowMessage{}, 300));
  // The send has to wait out its 300 ms; 250 leaves some slack, and the bound of 5000 shows that
  // the default of 15000 was not used.
  EXPECT_GE(timer.elapsed(), 250);
  EXPECT_LT(timer.elapsed(), 5000);
  EXPECT_FALSE(WindowBus::SendTo(kClass, QStringLiteral("../elsewhere"), WindowMessage{}, 300));
  ::close(silent);
}

// Runtime folders deep enough that a socket's path cannot fit the 108 bytes
// of a socket address: windows still listen, find and message each other.
TEST(WindowBusTest, DeepRuntimeFoldersStillCarryMessages) {
  test_support::SettingsSandbox sandbox;
  // Grows by 26 characters a round until it has at least 120, for example 70, 96, 122, so the
  // folder alone exceeds a socket address.
  std::string deep = sandbox.Path("run");
  while (deep.size() < 120) deep += "/a-rather-long-folder-name";
  std::filesystem::create_directories(deep);
  ::chmod(deep.c_str(), 0700);
  ASSERT_GT(deep.size(), 80u);
  ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);  // the sandbox puts it back

  // Has to come after setenv, since the bus works out its folder from the environment.
  ReceiverThread first(9);
  ASSERT_FALSE(first.id().isEmpty());
  const QString folder = platform::WindowBusFolder(kClass);
  EXPECT_TRUE(folder.startsWith(QString::fromStdString(deep)));
  EXPECT_TRUE(std::filesystem::is_socket(folder.toStdString() + "/" + first.id().toStdString()));
  {
    WindowBus second(kClass);
    ASSERT_TRUE(second.Listen([](const WindowMessage&) { return 3; }));
    EXPECT_EQ(second.FindWindows(), (QStringList{first.id(), second.id()}));
    WindowMessage m;
    m.code = 104;
    EXPECT_EQ(second.Send(first.id(), m), 9);
    ASSERT_EQ(first.received().size(), 1u);
    EXPECT_EQ(first.received()[0].sender, second.id());
  }
  // A window that goes takes its socket with it.
  EXPECT_EQ(WindowBus::FindWindows(kClass), QStringList{first.id()});
  // Counts every entry in the folder, so a leftover file besides the first window's socket would
  // show.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.toStdString()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WindowBusTest, FolderMustBePrivate) {
  test_support::SettingsSandbox sandbox;
  EXPECT_EQ(platform::WindowBusFolder(kClass), QString::fromStdString(sandbox.Path("run/quillmarsh/BusTestWindow")));
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.Path("run/quillmarsh")));
  ::chmod(sandbox.Path("run/quillmarsh").c_str(), 0777);
  // Only the parent folder was opened up, not the class folder itself, and that is enough to
  // refuse it.
  EXPECT_TRUE(platform::WindowBusFolder(kClass).isEmpty());  // others could plant sockets there
  WindowBus bus(kClass);
  EXPECT_FALSE(bus.Listen([](const WindowMessage&) { return 0; }));
  EXPECT_TRUE(platform::WindowBusFolder(QStringLiteral("../x")).isEmpty());
}

}  // namespace
