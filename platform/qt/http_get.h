// Fetching a small document over HTTP (QNetworkAccessManager). A request
// runs while the caller's events go on, the user's input among them, and
// reports once when it has ended; HttpGet waits for one.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

struct HttpGetResult {
  enum class Failure {
    kNone,             // body holds the document
    kConnection,       // no connection, an HTTP status other than 2xx, no answer in time (see cause)
    kTooLarge,         // the answer is (or says it is) larger than allowed
    kRedirectRefused,  // sent on to an address that is not as safe (file:, https to http)
    kCancelled,        // stopped by the caller before it ended
  };
  // For kConnection: what kept the answer away, where it is told apart.
  enum class Cause {
    kOther,       // no network, a host not found, an HTTP error...
    kTimedOut,    // no (whole) answer within the time
    kRefused,     // the host refused the connection (nothing listens at the port)
    kBadAddress,  // the address is no http or https address
  };
  Failure failure = Failure::kConnection;
  Cause cause = Cause::kOther;
  QByteArray body;
  // For kRedirectRefused: the scheme of the address it was sent to, when known.
  QString redirectScheme;
  bool ok() const { return failure == Failure::kNone; }
};

// A GET of an http or https address (redirects only to addresses as safe):
// the body when the answer is 2xx within timeoutMs and holds at most
// maxBytes; otherwise what went wrong, and no body. `done` is called once,
// from the event loop (never inside the constructor or Abort), unless the
// request is destroyed first, which abandons it without a word.
class HttpRequest {
 public:
  HttpRequest(const QString& url, int timeoutMs, qint64 maxBytes, std::function<void(const HttpGetResult&)> done);
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Stops it; done then reports kCancelled (unless it had ended already).
  void Abort();
  // The result is known (done is called, or about to be).
  bool ended() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One request waited for in a local event loop (for callers without a window
// of their own to keep answering).
HttpGetResult HttpGet(const QString& url, int timeoutMs, qint64 maxBytes);

}  // namespace platform
