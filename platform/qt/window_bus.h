// Messages between the windows of a program that runs one process per
// window, standing in for the enumeration of top-level windows by class name
// and for sent (not posted) window messages.
//
// Every window listens on a local socket of its own in a per-user folder
// (WindowBusFolder, mode 0700). Socket names sort in creation order, so
// FindWindows lists the live windows oldest first; sockets left behind by a
// process that died are removed as they are found. A send waits for the
// receiver's answer for at most its time-out; a message a window sends to
// itself is handled directly. Receivers only take messages from processes of
// the same user.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QLocalServer;
class QLocalSocket;

namespace platform {

// The message kinds a window receives (the numbers of the native messages
// they stand for).
inline constexpr uint32_t kMessageCopyData = 0x004A;  // data with a code
inline constexpr uint32_t kMessageActivate = 0x0006;  // come to the foreground

struct WindowMessage {
  uint32_t message = kMessageCopyData;
  uint32_t code = 0;   // the copy-data code
  QString sender;      // the sending window's id (or another name of the sender)
  QByteArray data;
};

// How long a send waits for the answer by default. A receiver runs the whole
// work a message asks for (a search) before it answers.
inline constexpr int kDefaultSendTimeoutMs = 15000;
// The largest data a message carries.
inline constexpr uint32_t kMaxMessageData = 1u << 20;

// $XDG_RUNTIME_DIR/quillmarsh/<windowClass> (of any depth: sockets whose
// path would not fit a socket address are reached through an open
// descriptor of the folder); without a usable runtime folder
// /tmp/quillmarsh-<uid>/<windowClass>. Created with mode 0700 when missing;
// "" when the folder cannot be made safe (not ours, not private, a link).
QString WindowBusFolder(const QString& windowClass);

// The frame of one message on the socket, and of its answer. Exposed for tests.
QByteArray EncodeWindowMessage(const WindowMessage& message);
// Parses a whole frame from the start of bytes. nullopt with *complete false
// when more bytes are needed; nullopt with *complete true when the bytes are
// not a frame (or one too large). *used receives the frame's length.
std::optional<WindowMessage> DecodeWindowMessage(std::string_view bytes, bool* complete, size_t* used);
QByteArray EncodeWindowAnswer(int32_t result);
std::optional<int32_t> DecodeWindowAnswer(std::string_view bytes, bool* complete);

class WindowBus {
 public:
  using Handler = std::function<int32_t(const WindowMessage&)>;

  explicit WindowBus(QString windowClass);
  ~WindowBus();  // stops listening and removes the socket
  WindowBus(const WindowBus&) = delete;
  WindowBus& operator=(const WindowBus&) = delete;

  // Creates this window's socket; messages then reach handler on the
  // thread's event loop. False when no socket could be made.
  bool Listen(Handler handler);
  // This window's id (its socket's name); "" before Listen.
  const QString& id() const { return id_; }

  // The live windows of the class, oldest first, this one included.
  QStringList FindWindows(int probeTimeoutMs = 2000) const;
  // Sends with this window's id as sender; to this window itself the
  // handler runs directly. The receiver's answer, or nullopt when the window
  // could not be reached or did not answer in time.
  std::optional<int32_t> Send(const QString& window, const WindowMessage& message,
                              int timeoutMs = kDefaultSendTimeoutMs) const;

  // The same for a process without a window of its own.
  static QStringList FindWindows(const QString& windowClass, int probeTimeoutMs = 2000,
                                 const QString& self = QString());
  static std::optional<int32_t> SendTo(const QString& windowClass, const QString& window,
                                       const WindowMessage& message,
                                       int timeoutMs = kDefaultSendTimeoutMs);

 private:
  void Accept();

  QString windowClass_;
  QString folder_;
  QString id_;
  Handler handler_;
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform
