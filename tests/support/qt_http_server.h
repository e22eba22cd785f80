// A small HTTP server on the loopback address for tests, on the thread's
// event loop: it answers every GET with the status and body it was given
// (or never answers, to test time-outs), and records the paths asked for.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace window_test {

class LocalHttpServer {
 public:
  LocalHttpServer() {
    server_ = std::make_unique<QTcpServer>();
    server_->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          requests_.remove(socket);
          socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
      }
    });
  }

  bool listening() const { return server_->isListening(); }
  // "http://127.0.0.1:<port>"
  std::string host() const { return "http://127.0.0.1:" + std::to_string(server_->serverPort()); }

  int status = 200;
  QByteArray body;
  QByteArray headers;         // further header lines, each ending "\r\n" ("Location: ...\r\n")
  qint64 contentLength = -1;  // the length the answer claims; -1: the body's own
  bool sendLength = true;     // false: no length, the body ends when the connection does
  bool silent = false;  // accepts and reads, never answers
  std::vector<std::string> paths;

 private:
  void Read(QTcpSocket* socket) {
    QByteArray& request = requests_[socket];
    request += socket->readAll();
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    paths.push_back(line.size() > 1 ? line[1].toStdString() : std::string());
    requests_.remove(socket);
    if (silent) return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\n" + headers;
    if (sendLength)
      answer += "Content-Length: " + QByteArray::number(contentLength < 0 ? body.size() : contentLength) + "\r\n";
    answer += "Connection: close\r\n\r\n" + body;
    socket->write(answer);
    socket->disconnectFromHost();
  }

  // Before the server: its sockets, which go with it, still drop their
  // requests from here as they close.
  QHash<QTcpSocket*, QByteArray> requests_;
  std::unique_ptr<QTcpServer> server_;
};

// A loopback port where a connection is refused for as long as this lives:
// the port is bound and never listened on, so no other test running at the
// same time can be given it and answer there (a port closed after it was
// found free can be). No SO_REUSEADDR, which would let a listener share it.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  // 0 when no port could be bound.
  quint16 port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  quint16 port_ = 0;
};

}  // namespace window_test
