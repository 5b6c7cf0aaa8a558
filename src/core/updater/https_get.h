// One HTTPS GET over a verified TLS connection, with every resource it may use bounded.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>

#include "core/updater/http_answer_parser.h"

namespace tracknook {

struct HttpsGetLimits {
  // Time allowed for connecting and for each wait for data.
  std::chrono::milliseconds timeout = std::chrono::seconds(8);
  // Time allowed for the whole exchange, redirects included, however steadily bytes arrive.
  std::chrono::milliseconds deadline = std::chrono::seconds(30);
  HttpAnswerLimits answer;
  // Redirects followed before giving up; only ever to another https address.
  int max_redirects = 10;
};

struct HttpsAnswer {
  int status = 0;
  // The Content-Type value; empty when the header is absent or repeated.
  QByteArray content_type;
  QByteArray body;
};

// Whether `certificate` names `host` among its subject alternative names: an IP address host
// only as an IP address entry (compared as addresses), a DNS host as a DNS entry, case and a
// trailing dot aside, where "*" may stand for the whole first label of a name with at least three.
// The subject's common name never counts.
bool certificate_names_host(const QSslCertificate& certificate, const QString& host);

// Sends a GET for `url` (https only) with `headers` and returns the final answer after redirects;
// none when the service cannot be reached or verified, the answer is malformed, cut short or over
// a limit, or a limit of time runs out. Runs a local event loop on the calling thread.
std::optional<HttpsAnswer> https_get(const QUrl& url,
                                     const QList<std::pair<QByteArray, QByteArray>>& headers,
                                     const QSslConfiguration& tls, const HttpsGetLimits& limits);

}  // namespace tracknook
