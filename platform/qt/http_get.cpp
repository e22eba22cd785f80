#include "platform/qt/http_get.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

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

struct HttpRequest::State {
  std::function<void(const HttpGetResult&)> done;
  // False once the request is gone: a report on its way is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  qint64 maxBytes = 0;
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply;  // before the manager goes
  QTimer deadline;
  QByteArray body;
  bool tooLarge = false;
  bool timedOut = false;
  bool cancelled = false;
  bool ended = false;

  // Reported from the event loop, so that the caller may let the request go
  // inside done.
  void End(HttpGetResult result) {
    if (ended) return;
    ended = true;
    deadline.stop();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = alive, done = done, result = std::move(result)] {
          if (*alive && done) done(result);
        },
        Qt::QueuedConnection);
  }

  HttpGetResult Outcome() {
    using Failure = HttpGetResult::Failure;
    using Cause = HttpGetResult::Cause;
    HttpGetResult result;
    if (!tooLarge) body += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (cancelled) {
      result.failure = Failure::kCancelled;
    } else if (tooLarge || body.size() > maxBytes) {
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
    } else if (timedOut || error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
      // Nobody else aborts it: the transfer's own time-out ends it so.
      result.cause = Cause::kTimedOut;
    } else if (error == QNetworkReply::ConnectionRefusedError) {
      result.cause = Cause::kRefused;
    }
    return result;
  }
};

HttpRequest::HttpRequest(const QString& url, int timeoutMs, qint64 maxBytes,
                         std::function<void(const HttpGetResult&)> done)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.done = std::move(done);
  s.maxBytes = maxBytes;
  const QUrl address(url, QUrl::StrictMode);
  if (!address.isValid() || address.host().isEmpty() ||
      (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))) {
    HttpGetResult bad;
    bad.cause = HttpGetResult::Cause::kBadAddress;
    s.End(std::move(bad));
    return;
  }
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(timeoutMs);
  s.reply.reset(s.manager.get(request));
  QNetworkReply* reply = s.reply.get();

  // An answer that says it is too large is not waited for.
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&s] {
    const QVariant length = s.reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = s.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (length.isValid() && length.toLongLong() > s.maxBytes && !IsRedirectStatus(status)) {
      s.tooLarge = true;
      s.reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&s] {
    s.body += s.reply->readAll();
    if (s.body.size() > s.maxBytes) {
      s.tooLarge = true;
      s.reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [&s] { s.End(s.Outcome()); });
  // The transfer time-out counts only silence; this one the whole answer.
  s.deadline.setSingleShot(true);
  QObject::connect(&s.deadline, &QTimer::timeout, reply, [&s] {
    s.timedOut = true;
    s.reply->abort();
  });
  s.deadline.start(timeoutMs);
  if (reply->isFinished()) s.End(s.Outcome());
}

HttpRequest::~HttpRequest() {
  *state_->alive = false;
  if (state_->reply) {
    // Abandoned: its end reports nothing.
    QObject::disconnect(state_->reply.get(), nullptr, nullptr, nullptr);
    if (!state_->reply->isFinished()) state_->reply->abort();
  }
}

void HttpRequest::Abort() {
  State& s = *state_;
  if (s.ended) return;
  s.cancelled = true;
  if (s.reply) s.reply->abort();  // finished: reported as cancelled
  HttpGetResult cancelled;
  cancelled.failure = HttpGetResult::Failure::kCancelled;
  s.End(std::move(cancelled));  // when the reply had nothing more to say
}

bool HttpRequest::ended() const { return state_->ended; }

HttpGetResult HttpGet(const QString& url, int timeoutMs, qint64 maxBytes) {
  HttpGetResult result;
  bool ended = false;
  QEventLoop loop;
  HttpRequest request(url, timeoutMs, maxBytes, [&](const HttpGetResult& r) {
    result = r;
    ended = true;
    loop.quit();
  });
  if (!ended) loop.exec();
  return result;
}

}  // namespace platform
