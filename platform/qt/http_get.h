// Fetching a small document over HTTP (QNetworkAccessManager), waiting for
// it as a blocking call does: the calling window takes no input meanwhile,
// its other events go on.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

struct HttpGetResult {
  enum class Failure {
    kNone,             // body holds the document
    kConnection,       // no connection, an HTTP status other than 2xx, no answer in time
    kTooLarge,         // the answer is (or says it is) larger than allowed
    kRedirectRefused,  // sent on to an address that is not as safe (file:, https to http)
  };
  Failure failure = Failure::kConnection;
  QByteArray body;
  // For kRedirectRefused: the scheme of the address it was sent to, when known.
  QString redirectScheme;
  bool ok() const { return failure == Failure::kNone; }
};

// GET of an http or https address (redirects only to addresses as safe).
// The body when the answer is 2xx within timeoutMs and holds at most
// maxBytes; otherwise what went wrong, and no body.
HttpGetResult HttpGet(const QString& url, int timeoutMs, qint64 maxBytes);

}  // namespace platform
