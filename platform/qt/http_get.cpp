#include "platform/qt/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {

namespace {

bool IsSuccessStatus(int status) { return status >= 200 && status <= 299; }
bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme of a refused redirect's target, only when it is a plain scheme
// name (it is shown to the user).
QString SafeScheme(const QUrl& target) {
  const QString scheme = target.scheme();
  if (scheme.isEmpty() || scheme.size() > 16) return QString();
  for (QChar c : scheme)
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('+') && c != QLatin1Char('-') &&
        c != QLatin1Char('.'))
      return QString();
  return scheme.toLower();
}

}  // namespace

HttpGetResult HttpGet(const QString& url, int timeoutMs, qint64 maxBytes) {
  HttpGetResult result;
  const QUrl address(url, QUrl::StrictMode);
  if (!address.isValid() || (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
    return result;
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(timeoutMs);
  std::unique_ptr<QNetworkReply> reply(manager.get(request));

  QByteArray body;
  bool tooLarge = false;
  QEventLoop loop;
  // An answer that says it is too large is not waited for.
  QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (length.isValid() && length.toLongLong() > maxBytes && !IsRedirectStatus(status)) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    body += reply->readAll();
    if (body.size() > maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer time-out counts only silence; this one the whole answer.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
  deadline.start(timeoutMs);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!tooLarge) body += reply->readAll();

  using Failure = HttpGetResult::Failure;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QNetworkReply::NetworkError error = reply->error();
  if (tooLarge || body.size() > maxBytes) {
    // Cut off at the cap all the same; only a document is "too large".
    result.failure = IsSuccessStatus(status) ? Failure::kTooLarge : Failure::kConnection;
  } else if ((error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::InsecureRedirectError) &&
             IsRedirectStatus(status) && reply->header(QNetworkRequest::LocationHeader).isValid()) {
    // The redirect the policy refused: its target is in the answer's header.
    result.failure = Failure::kRedirectRefused;
    result.redirectScheme = SafeScheme(reply->header(QNetworkRequest::LocationHeader).toUrl());
  } else if (error == QNetworkReply::NoError && IsSuccessStatus(status)) {
    result.failure = Failure::kNone;
    result.body = std::move(body);
  }
  return result;
}

}  // namespace platform
