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

}  // namespace window_test
