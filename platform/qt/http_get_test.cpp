#include "platform/qt/http_get.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "tests/support/qt_http_server.h"
#include "tests/support/qt_window_test_support.h"

namespace {

using platform::HttpGet;
using Failure = platform::HttpGetResult::Failure;
using Cause = platform::HttpGetResult::Cause;
using window_test::WaitUntil;

TEST(HttpGetTest, BodyOfASuccessNothingOnAnyFailure) {
  window_test::LocalHttpServer server;
  ASSERT_TRUE(server.listening());
  const QString url = QString::fromStdString(server.host()) + QStringLiteral("/vocabrine/bin/file");

  server.body = "1.6.0.0\r\n1.6.0.0\r\n";
  platform::HttpGetResult got = HttpGet(url, 5000, 100);
  EXPECT_EQ(got.failure, Failure::kNone);
  EXPECT_EQ(got.body, QByteArray("1.6.0.0\r\n1.6.0.0\r\n"));
  ASSERT_EQ(server.paths.size(), 1u);
  EXPECT_EQ(server.paths[0], "/vocabrine/bin/file");

  server.body.clear();
  got = HttpGet(url, 5000, 100);
  EXPECT_EQ(got.failure, Failure::kNone);  // an empty file is a file
  EXPECT_EQ(got.body, QByteArray());
  server.status = 404;
  server.body = "not here";
  EXPECT_EQ(HttpGet(url, 5000, 100).failure, Failure::kConnection);
  server.status = 200;
  server.body = QByteArray(100, 'x');
  EXPECT_EQ(HttpGet(url, 5000, 100).body.size(), 100);

  // No answer: given up at the time-out.
  server.silent = true;
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(HttpGet(url, 300, 100).failure, Failure::kConnection);
  EXPECT_LT(timer.elapsed(), 5000);

  // Nobody listening; and addresses that are no web addresses.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_EQ(HttpGet(QStringLiteral("http://127.0.0.1:%1/x").arg(port), 5000, 100).failure, Failure::kConnection);
  EXPECT_EQ(HttpGet(QStringLiteral("file:///etc/hostname"), 5000, 100).failure, Failure::kConnection);
  EXPECT_EQ(HttpGet(QStringLiteral("not an address"), 5000, 100).failure, Failure::kConnection);
}

// What went wrong is told apart: an answer too large (sent, or only
// announced), and a redirect to an address that is not as safe, by the
// scheme it named.
TEST(HttpGetTest, TooLargeAndRefusedRedirectsAreToldApart) {
  window_test::LocalHttpServer server;
  ASSERT_TRUE(server.listening());
  const QString url = QString::fromStdString(server.host()) + QStringLiteral("/f");
  const struct {
    const char* name;
    int status;
    QByteArray body;
    QByteArray headers;
    qint64 claimed;  // -2: no length sent
    Failure failure;
    QString scheme;
  } cases[] = {
      {"one byte over", 200, QByteArray(101, 'x'), "", -1, Failure::kTooLarge, ""},
      {"one byte over, no length told", 200, QByteArray(101, 'x'), "", -2, Failure::kTooLarge, ""},
      {"a megabyte, no length told", 200, QByteArray(1 << 20, 'x'), "", -2, Failure::kTooLarge, ""},
      {"a large error page", 500, QByteArray(1 << 20, 'x'), "", -2, Failure::kConnection, ""},
      {"a gigabyte announced", 200, "1.6.0.0\r\n", "", 1LL << 30, Failure::kTooLarge, ""},
      {"to a local file", 302, "", "Location: file:///etc/passwd\r\n", -1, Failure::kRedirectRefused, "file"},
      {"moved for good to a local file", 301, "", "Location: FILE:///etc/passwd\r\n", -1, Failure::kRedirectRefused,
       "file"},
      {"to another scheme", 307, "", "Location: ftp://127.0.0.1/f\r\n", -1, Failure::kRedirectRefused, "ftp"},
      {"a redirect nowhere", 302, "", "", -1, Failure::kConnection, ""},
  };
  for (const auto& c : cases) {
    server.status = c.status;
    server.body = c.body;
    server.headers = c.headers;
    server.contentLength = c.claimed < -1 ? -1 : c.claimed;
    server.sendLength = c.claimed != -2;
    const platform::HttpGetResult got = HttpGet(url, 3000, 100);
    EXPECT_EQ(got.failure, c.failure) << c.name;
    EXPECT_EQ(got.redirectScheme, c.scheme) << c.name;
    EXPECT_TRUE(got.body.isEmpty()) << c.name;
  }
  // A redirect to another http address is followed.
  window_test::LocalHttpServer target;
  target.body = "moved\n";
  server.status = 302;
  server.body.clear();
  server.contentLength = -1;
  server.sendLength = true;
  server.headers = "Location: " + QByteArray::fromStdString(target.host()) + "/g\r\n";
  const platform::HttpGetResult followed = HttpGet(url, 3000, 100);
  EXPECT_EQ(followed.failure, Failure::kNone);
  EXPECT_EQ(followed.body, QByteArray("moved\n"));
  EXPECT_EQ(target.paths, std::vector<std::string>{"/g"});
}

// Of the failures to connect, three are told apart, as the user can do
// something about each: no answer in time, nothing listening at the port,
// an address that is no web address. Any other (an HTTP error here) is a
// connection failure without a cause of its own.
TEST(HttpGetTest, ATimeOutARefusalAndABadAddressAreToldApart) {
  window_test::LocalHttpServer silent;
  silent.silent = true;
  window_test::LocalHttpServer missing;
  missing.status = 404;
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  const struct {
    const char* name;
    QString url;
    Cause cause;
  } cases[] = {
      {"no answer", QString::fromStdString(silent.host()) + "/f", Cause::kTimedOut},
      {"nobody listening", QStringLiteral("http://127.0.0.1:%1/f").arg(port), Cause::kRefused},
      {"no scheme", QStringLiteral("www.quillmarsh.example/f"), Cause::kBadAddress},
      {"a blank in the host", QStringLiteral("http://quill marsh.example/f"), Cause::kBadAddress},
      {"a port out of range", QStringLiteral("http://127.0.0.1:99999/f"), Cause::kBadAddress},
      {"no host", QStringLiteral("http:///f"), Cause::kBadAddress},
      {"a local file", QStringLiteral("file:///etc/hostname"), Cause::kBadAddress},
      {"an HTTP error", QString::fromStdString(missing.host()) + "/f", Cause::kOther},
  };
  for (const auto& c : cases) {
    const platform::HttpGetResult got = HttpGet(c.url, 500, 100);
    EXPECT_EQ(got.failure, Failure::kConnection) << c.name;
    EXPECT_EQ(got.cause, c.cause) << c.name;
  }
}

// A request under way takes nothing from the caller: the user's typing
// goes on; stopped, it says so from the event loop, not inside the call.
TEST(HttpGetTest, ARequestLetsTheUsersInputThroughAndCanBeStopped) {
  window_test::LocalHttpServer server;
  server.silent = true;
  std::optional<platform::HttpGetResult> got;
  platform::HttpRequest request(QString::fromStdString(server.host()) + "/f", 20000, 100,
                                [&](const platform::HttpGetResult& r) { got = r; });
  QLineEdit input;
  input.show();
  QCoreApplication::postEvent(&input, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
  ASSERT_TRUE(WaitUntil([&] { return input.text() == QStringLiteral("a") && server.paths.size() == 1; }, 5000));
  EXPECT_FALSE(got);
  EXPECT_FALSE(request.ended());
  request.Abort();
  EXPECT_FALSE(got);
  ASSERT_TRUE(WaitUntil([&] { return got.has_value(); }, 5000));
  EXPECT_EQ(got->failure, Failure::kCancelled);
  // Once only: a second stop reports nothing more.
  got.reset();
  request.Abort();
  QCoreApplication::processEvents();
  EXPECT_FALSE(got);
}

// A request let go before its end reports nothing, and its connection goes.
TEST(HttpGetTest, ARequestLetGoReportsNothing) {
  window_test::LocalHttpServer server;
  server.silent = true;
  bool reported = false;
  auto request = std::make_unique<platform::HttpRequest>(QString::fromStdString(server.host()) + "/f", 300, 100,
                                                         [&](const platform::HttpGetResult&) { reported = true; });
  ASSERT_TRUE(WaitUntil([&] { return server.paths.size() == 1; }, 5000));
  request.reset();
  EXPECT_FALSE(WaitUntil([&] { return reported; }, 800));
}

}  // namespace
