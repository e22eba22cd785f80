#include "platform/qt/window_bus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/byte_view.h"
#include "platform/folder_handle.h"

namespace platform {

namespace {

constexpr char kMessageMagic[4] = {'V', 'R', 'W', 'M'};
constexpr char kAnswerMagic[4] = {'V', 'R', 'W', 'A'};
constexpr uint8_t kFrameVersion = 1;
constexpr uint16_t kMaxSenderBytes = 1024;
// A connection that has not sent a whole message by then is dropped.
constexpr int kIncompleteFrameMs = 10000;

void PutU16(QByteArray& out, uint16_t v) {
  out.append(char(v & 0xFF));
  out.append(char(v >> 8));
}
void PutU32(QByteArray& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

// A private folder of ours: a real folder (not a link), owned by this user,
// closed to everyone else. Created with mode 0700 when missing.
bool EnsurePrivateFolder(const QByteArray& path) {
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (::lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

bool IsSocketName(const QString& name) {
  if (name.isEmpty() || name.size() > 64 || !name.startsWith('w')) return false;
  for (QChar c : name) {
    if (!(c.isDigit() || c == '-' || c == 'w')) return false;
  }
  return true;
}

// A name that sorts after every earlier one: the creation time in
// nanoseconds (20 digits), the process and a counter of the process.
QString NewSocketName() {
  static std::atomic<uint32_t> counter{0};
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const unsigned long long ns = static_cast<unsigned long long>(ts.tv_sec) * 1000000000ull +
                                static_cast<unsigned long long>(ts.tv_nsec);
  return QStringLiteral("w%1-%2-%3")
      .arg(ns, 20, 10, QLatin1Char('0'))
      .arg(static_cast<qlonglong>(::getpid()), 10, 10, QLatin1Char('0'))
      .arg(counter++, 6, 10, QLatin1Char('0'));
}

// The address of a socket in a folder. A socket's path must fit the 108
// bytes of its address, and a runtime folder may be deeper than that leaves
// room for: then the folder is opened and named through this process's open
// descriptor of it (/proc/self/fd/N/name), which is short whatever the
// folder. The descriptor stays open as long as the address is used.
class SocketAddress {
 public:
  SocketAddress(const QString& folder, const QString& name) {
    const QByteArray direct = (folder + '/' + name).toUtf8();
    addr_.sun_family = AF_UNIX;
    if (size_t(direct.size()) < sizeof addr_.sun_path) {
      std::memcpy(addr_.sun_path, direct.constData(), size_t(direct.size()));
      valid_ = true;
      return;
    }
    folderFd_ = platform::OpenFolderHandle(folder.toStdString());
    if (folderFd_ < 0) return;
    const QByteArray viaFd = "/proc/self/fd/" + QByteArray::number(folderFd_) + "/" + name.toUtf8();
    if (size_t(viaFd.size()) >= sizeof addr_.sun_path) return;
    std::memcpy(addr_.sun_path, viaFd.constData(), size_t(viaFd.size()));
    valid_ = true;
  }
  ~SocketAddress() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }
  SocketAddress(const SocketAddress&) = delete;
  SocketAddress& operator=(const SocketAddress&) = delete;

  bool valid() const { return valid_; }
  const sockaddr* addr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return socklen_t(sizeof addr_); }

 private:
  sockaddr_un addr_{};
  int folderFd_ = -1;
  bool valid_ = false;
};

// A stream socket connected to the window socket, or -1 (errno tells why:
// ECONNREFUSED or ENOENT for a socket nobody listens on). Waits at most
// timeoutMs for a receiver whose queue of connections is full.
int ConnectWindowSocket(const QString& folder, const QString& name, int timeoutMs) {
  SocketAddress address(folder, name);
  if (!address.valid()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int ms = std::max(timeoutMs, 1);
  struct timeval tv;
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  int rc;
  do {
    rc = ::connect(fd, address.addr(), address.size());
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  tv = {};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

// The other end of a local socket belongs to this user.
bool PeerIsSameUser(qintptr fd) {
  struct ucred cred;
  socklen_t len = sizeof cred;
  if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
}

}  // namespace

QString WindowBusFolder(const QString& windowClass) {
  if (windowClass.isEmpty() || windowClass.contains('/') || windowClass.startsWith('.')) return QString();
  QByteArray base = qgetenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (base.isEmpty() || !base.startsWith('/') || ::stat(base.constData(), &st) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    // No runtime folder of ours: a private folder in /tmp, checked, since
    // anyone could have made one of that name first.
    base = "/tmp/quillmarsh-" + QByteArray::number(static_cast<qulonglong>(::geteuid()));
    if (!EnsurePrivateFolder(base)) return QString();
  } else {
    base += "/quillmarsh";
    if (!EnsurePrivateFolder(base)) return QString();
  }
  const QByteArray folder = base + "/" + windowClass.toUtf8();
  if (!EnsurePrivateFolder(folder)) return QString();
  return QString::fromUtf8(folder);
}

QByteArray EncodeWindowMessage(const WindowMessage& message) {
  QByteArray sender = message.sender.toUtf8();
  if (sender.size() > kMaxSenderBytes) sender.truncate(kMaxSenderBytes);
  QByteArray out;
  out.append(kMessageMagic, 4);
  out.append(char(kFrameVersion));
  PutU32(out, message.message);
  PutU32(out, message.code);
  PutU16(out, static_cast<uint16_t>(sender.size()));
  out.append(sender);
  PutU32(out, static_cast<uint32_t>(message.data.size()));
  out.append(message.data);
  return out;
}

std::optional<WindowMessage> DecodeWindowMessage(std::string_view bytes, bool* complete, size_t* used) {
  *complete = false;
  *used = 0;
  ByteCursor in{ByteView(bytes)};
  // Check what has arrived so far, field by field: a wrong magic or an
  // oversized length ends the connection at once.
  const size_t magicBytes = std::min<size_t>(bytes.size(), 4);
  if (std::memcmp(bytes.data(), kMessageMagic, magicBytes) != 0) {
    *complete = true;
    return std::nullopt;
  }
  in.Skip(4);
  const uint8_t version = in.U8();
  if (in.bad()) return std::nullopt;
  if (version != kFrameVersion) {
    *complete = true;
    return std::nullopt;
  }
  WindowMessage m;
  m.message = in.U32LE();
  m.code = in.U32LE();
  const uint16_t senderBytes = in.U16LE();
  if (in.bad()) return std::nullopt;
  if (senderBytes > kMaxSenderBytes) {
    *complete = true;
    return std::nullopt;
  }
  ByteView sender = in.Bytes(senderBytes);
  const uint32_t dataBytes = in.U32LE();
  if (in.bad()) return std::nullopt;
  if (dataBytes > kMaxMessageData) {
    *complete = true;
    return std::nullopt;
  }
  ByteView data = in.Bytes(dataBytes);
  if (in.bad()) return std::nullopt;
  m.sender = QString::fromUtf8(reinterpret_cast<const char*>(sender.data()), qsizetype(sender.size()));
  m.data = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
  *complete = true;
  *used = in.pos();
  return m;
}

QByteArray EncodeWindowAnswer(int32_t result) {
  QByteArray out(kAnswerMagic, 4);
  PutU32(out, static_cast<uint32_t>(result));
  return out;
}

std::optional<int32_t> DecodeWindowAnswer(std::string_view bytes, bool* complete) {
  *complete = bytes.size() >= 8 || std::memcmp(bytes.data(), kAnswerMagic, std::min<size_t>(bytes.size(), 4)) != 0;
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kAnswerMagic, 4) != 0) return std::nullopt;
  return static_cast<int32_t>(*ByteView(bytes).U32LE(4));
}

WindowBus::WindowBus(QString windowClass) : windowClass_(std::move(windowClass)) {}

WindowBus::~WindowBus() {
  if (!server_) return;
  server_->close();
  QFile::remove(folder_ + '/' + id_);
}

bool WindowBus::Listen(Handler handler) {
  const QString folder = WindowBusFolder(windowClass_);
  if (folder.isEmpty()) return false;
  handler_ = std::move(handler);
  const QString name = NewSocketName();
  // The socket is made here, so that it can be bound in a folder of any
  // depth; the server takes it over. It is bound under a name that no search
  // takes for a window and renamed into place once it listens: found in
  // between, it would refuse the probe and be removed as left behind.
  const QString temp = QLatin1Char('t') + name.mid(1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  {
    SocketAddress address(folder, temp);
    if (!address.valid() || ::bind(fd, address.addr(), address.size()) != 0) {
      ::close(fd);
      return false;
    }
  }
  const QByteArray tempPath = (folder + '/' + temp).toUtf8();
  const QByteArray path = (folder + '/' + name).toUtf8();
  server_ = std::make_unique<QLocalServer>();
  if (::chmod(tempPath.constData(), 0600) != 0 || ::listen(fd, 64) != 0 ||
      ::rename(tempPath.constData(), path.constData()) != 0 || !server_->listen(qintptr(fd))) {
    server_.reset();
    ::close(fd);
    ::unlink(tempPath.constData());
    ::unlink(path.constData());
    return false;
  }
  folder_ = folder;
  id_ = name;
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { Accept(); });
  return true;
}

void WindowBus::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      continue;
    }
    auto* incomplete = new QTimer(socket);
    incomplete->setSingleShot(true);
    QObject::connect(incomplete, &QTimer::timeout, socket, [socket] { socket->abort(); });
    incomplete->start(kIncompleteFrameMs);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer, incomplete] {
      buffer->append(socket->readAll());
      bool complete = false;
      size_t used = 0;
      std::optional<WindowMessage> message =
          DecodeWindowMessage(std::string_view(buffer->constData(), size_t(buffer->size())), &complete, &used);
      if (!complete) return;
      incomplete->stop();
      // One message per connection; later bytes are ignored.
      QObject::disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
      // A sender that gave up waiting has closed its end: its message is
      // dropped rather than handled after it went another way.
      if (!message || socket->state() != QLocalSocket::ConnectedState) {
        socket->abort();
        return;
      }
      QPointer<QLocalSocket> alive(socket);
      const int32_t result = handler_ ? handler_(*message) : -1;
      if (!alive) return;
      socket->write(EncodeWindowAnswer(result));
      socket->disconnectFromServer();  // after the answer is written
    });
  }
}

QStringList WindowBus::FindWindows(int probeTimeoutMs) const {
  return FindWindows(windowClass_, probeTimeoutMs, id_);
}

QStringList WindowBus::FindWindows(const QString& windowClass, int probeTimeoutMs, const QString& self) {
  QStringList live;
  const QString folder = WindowBusFolder(windowClass);
  if (folder.isEmpty()) return live;
  QStringList names = QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (!IsSocketName(name)) continue;
    if (name == self) {
      live.push_back(name);
      continue;
    }
    const int probe = ConnectWindowSocket(folder, name, probeTimeoutMs);
    if (probe >= 0) {
      live.push_back(name);
      ::close(probe);
      continue;
    }
    if (errno == ECONNREFUSED || errno == ENOENT) {
      QFile::remove(folder + '/' + name);  // left behind by a process that ended
    } else {
      live.push_back(name);  // busy, but there
    }
  }
  return live;
}

std::optional<int32_t> WindowBus::Send(const QString& window, const WindowMessage& message, int timeoutMs) const {
  WindowMessage m = message;
  m.sender = id_;
  if (!id_.isEmpty() && window == id_) return handler_ ? handler_(m) : -1;
  return SendTo(windowClass_, window, m, timeoutMs);
}

std::optional<int32_t> WindowBus::SendTo(const QString& windowClass, const QString& window,
                                         const WindowMessage& message, int timeoutMs) {
  if (!IsSocketName(window)) return std::nullopt;
  const QString folder = WindowBusFolder(windowClass);
  if (folder.isEmpty()) return std::nullopt;
  QDeadlineTimer deadline(timeoutMs);
  const int fd = ConnectWindowSocket(folder, window, int(deadline.remainingTime()));
  if (fd < 0) return std::nullopt;
  QLocalSocket socket;
  if (!socket.setSocketDescriptor(qintptr(fd))) {
    ::close(fd);
    return std::nullopt;
  }
  socket.write(EncodeWindowMessage(message));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return std::nullopt;
  }
  QByteArray answer;
  for (;;) {
    bool complete = false;
    std::optional<int32_t> result =
        DecodeWindowAnswer(std::string_view(answer.constData(), size_t(answer.size())), &complete);
    if (complete) return result;
    if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) return std::nullopt;
    answer.append(socket.readAll());
  }
}

}  // namespace platform
