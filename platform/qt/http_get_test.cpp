#include "platform/qt/http_get.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "tests/support/qt_http_server.h"
#include "tests/support/qt_window_test_support.h"

namespace {

using platform::HttpGet;

TEST(HttpGetTest, BodyOfASuccessNothingOnAnyFailure) {
  window_test::LocalHttpServer server;
  ASSERT_TRUE(server.listening());
  const QString url = QString::fromStdString(server.host()) + QStringLiteral("/vocabrine/bin/file");

  server.body = "1.6.0.0\r\n1.6.0.0\r\n";
  EXPECT_EQ(HttpGet(url, 5000, 100), QByteArray("1.6.0.0\r\n1.6.0.0\r\n"));
  ASSERT_EQ(server.paths.size(), 1u);
  EXPECT_EQ(server.paths[0], "/vocabrine/bin/file");

  server.body.clear();
  EXPECT_EQ(HttpGet(url, 5000, 100), QByteArray());  // an empty file is a file
  server.status = 404;
  server.body = "not here";
  EXPECT_FALSE(HttpGet(url, 5000, 100));
  server.status = 200;
  server.body = QByteArray(101, 'x');  // over the cap
  EXPECT_FALSE(HttpGet(url, 5000, 100));
  server.body = QByteArray(100, 'x');
  EXPECT_EQ(HttpGet(url, 5000, 100)->size(), 100);

  // No answer: given up at the time-out.
  server.silent = true;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(HttpGet(url, 300, 100));
  EXPECT_LT(timer.elapsed(), 5000);

  // Nobody listening; and addresses that are no web addresses.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  EXPECT_FALSE(HttpGet(QStringLiteral("http://127.0.0.1:%1/x").arg(port), 5000, 100));
  EXPECT_FALSE(HttpGet(QStringLiteral("file:///etc/hostname"), 5000, 100));
  EXPECT_FALSE(HttpGet(QStringLiteral("not an address"), 5000, 100));
}

}  // namespace
