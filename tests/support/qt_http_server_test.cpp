#include "tests/support/qt_http_server.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/qt_window_test_support.h"

namespace {

// A server that goes while a client is still connected, halfway through
// its request: the client's socket goes with the server and drops the
// request it held as it closes.
TEST(LocalHttpServer, GoesWhileARequestIsHalfRead) {
  auto server = std::make_unique<window_test::LocalHttpServer>();
  ASSERT_TRUE(server->listening());
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost,
                       static_cast<quint16>(std::stoi(server->host().substr(server->host().rfind(':') + 1))));
  ASSERT_TRUE(client.waitForConnected(5000));
  client.write("GET /half HTTP/1.1\r\n");  // no blank line: the request is not over
  ASSERT_TRUE(client.waitForBytesWritten(5000));
  window_test::WaitUntil([] { return false; }, 300);  // the server reads what came
  EXPECT_TRUE(server->paths.empty());
  server.reset();
}

}  // namespace
