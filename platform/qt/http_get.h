// Fetching a small document over HTTP (QNetworkAccessManager), waiting for
// it as a blocking call does: the calling window takes no input meanwhile,
// its other events go on.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// GET of an http or https address (redirects only to addresses as safe).
// The body, or nothing on any failure: no connection, an HTTP status other
// than 2xx, no answer within timeoutMs, or more than maxBytes of body.
std::optional<QByteArray> HttpGet(const QString& url, int timeoutMs, qint64 maxBytes);

}  // namespace platform
