#include "core/updater/https_get.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

namespace tracknook {

namespace {

// How much the socket may hold before the parser has taken it: the network is not read further
// until then, so a flood waits in the connection instead of in memory.
constexpr qint64 READ_CHUNK_BYTES = 64 * 1024;

bool is_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString normalised_dns_name(QString name) {
  name = name.toLower();
  while (name.endsWith(u'.'))
    name.chop(1);
  return name;
}

bool dns_name_matches(const QString& pattern, const QString& host) {
  if (pattern.isEmpty()) return false;
  if (!pattern.contains(u'*')) return pattern == host;
  // A wildcard only as the whole first label, over at least two further labels ("*.test" would
  // cover a whole top-level domain), standing for exactly one label of the host.
  if (!pattern.startsWith(u"*.") || pattern.count(u'*') != 1) return false;
  const QStringView parent = QStringView(pattern).sliced(2);
  if (!parent.contains(u'.') || parent.startsWith(u'.') || parent.contains(u"..")) return false;
  const qsizetype first_dot = host.indexOf(u'.');
  return first_dot > 0 && QStringView(host).sliced(first_dot + 1) == parent;
}

std::optional<QByteArray> request_bytes(const QUrl& url,
                                        const QList<std::pair<QByteArray, QByteArray>>& headers) {
  QByteArray target =
      url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
  if (!target.startsWith('/')) target.prepend('/');
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port(443) != 443) host += ':' + QByteArray::number(url.port());

  QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  for (const auto& [name, value] : headers) {
    // A line break in a value would start a header of its own.
    if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n'))
      return std::nullopt;
    request += name + ": " + value + "\r\n";
  }
  // Naming the encoding keeps a compressed answer (which could unpack to gigabytes) out, and one
  // request per connection lets the end of the connection end a body without a length.
  return request + "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

// One request and its answer on a fresh connection; none unless a whole answer arrived in time.
std::optional<HttpAnswerParser> exchange(const QUrl& url, const QByteArray& request,
                                         const QSslConfiguration& tls, const HttpsGetLimits& limits,
                                         const QDeadlineTimer& deadline) {
  const auto remaining = deadline.remainingTimeAsDuration();
  if (remaining <= std::chrono::nanoseconds::zero()) return std::nullopt;

  QSslSocket socket;
  socket.setSslConfiguration(tls);
  socket.setReadBufferSize(READ_CHUNK_BYTES);
  HttpAnswerParser parser(limits.answer);
  QEventLoop loop;
  QTimer wait_for_data;
  QTimer whole_exchange;
  wait_for_data.setSingleShot(true);
  whole_exchange.setSingleShot(true);
  bool over = false;
  bool failed = false;
  const auto end = [&](bool ok) {
    if (over) return;
    over = true;
    failed = !ok;
    loop.quit();
  };
  const auto take = [&] {
    while (!over && socket.bytesAvailable() > 0) {
      if (parser.feed(socket.read(READ_CHUNK_BYTES)) != HttpAnswerParser::State::Reading)
        end(parser.state() == HttpAnswerParser::State::Done);
    }
  };
  const auto closed = [&] {
    take();
    if (!over) end(parser.finish() == HttpAnswerParser::State::Done);
  };

  QObject::connect(&socket, &QSslSocket::encrypted, [&] {
    // The TLS library has checked the chain and a host name, but it still accepts a host named
    // only in the subject's common name; the service must be named where clients look today.
    if (!certificate_names_host(socket.peerCertificate(), url.host())) {
      end(false);
      return;
    }
    socket.write(request);
    wait_for_data.start(limits.timeout);
  });
  QObject::connect(&socket, &QIODevice::readyRead, [&] {
    wait_for_data.start(limits.timeout);
    take();
  });
  QObject::connect(&socket, &QAbstractSocket::disconnected, closed);
  QObject::connect(&socket, &QAbstractSocket::errorOccurred, [&](QAbstractSocket::SocketError e) {
    if (e == QAbstractSocket::RemoteHostClosedError) {
      closed();
    } else {
      end(false);
    }
  });
  QObject::connect(&wait_for_data, &QTimer::timeout, [&] { end(false); });
  QObject::connect(&whole_exchange, &QTimer::timeout, [&] { end(false); });

  whole_exchange.start(std::chrono::ceil<std::chrono::milliseconds>(remaining));
  wait_for_data.start(limits.timeout);
  socket.connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
  if (!over) loop.exec(QEventLoop::ExcludeUserInputEvents);
  socket.abort();
  if (failed || parser.state() != HttpAnswerParser::State::Done) return std::nullopt;
  return parser;
}

}  // namespace

bool certificate_names_host(const QSslCertificate& certificate, const QString& host) {
  const QMultiMap<QSsl::AlternativeNameEntryType, QString> names =
      certificate.subjectAlternativeNames();
  QHostAddress address;
  if (address.setAddress(host)) {
    for (const QString& entry : names.values(QSsl::IpAddressEntry)) {
      if (QHostAddress(entry).isEqual(address, QHostAddress::StrictConversion)) return true;
    }
    return false;
  }
  const QString wanted = normalised_dns_name(QString::fromLatin1(QUrl::toAce(host)));
  if (wanted.isEmpty()) return false;
  for (const QString& entry : names.values(QSsl::DnsEntry)) {
    if (dns_name_matches(normalised_dns_name(entry), wanted)) return true;
  }
  return false;
}

std::optional<HttpsAnswer> https_get(const QUrl& url,
                                     const QList<std::pair<QByteArray, QByteArray>>& headers,
                                     const QSslConfiguration& tls, const HttpsGetLimits& limits) {
  const QDeadlineTimer deadline(limits.deadline);
  QUrl current = url;
  for (int redirects = 0;; ++redirects) {
    // Never less safe than where the exchange started: https only, to a named host.
    if (!current.isValid() || current.scheme().compare(u"https", Qt::CaseInsensitive) != 0 ||
        current.host().isEmpty()) {
      return std::nullopt;
    }
    const std::optional<QByteArray> request = request_bytes(current, headers);
    if (!request) return std::nullopt;
    const std::optional<HttpAnswerParser> answer =
        exchange(current, *request, tls, limits, deadline);
    if (!answer) return std::nullopt;

    const std::optional<QByteArray> location = answer->header("Location");
    if (is_redirect(answer->status()) && location) {
      if (redirects >= limits.max_redirects) return std::nullopt;
      current = current.resolved(QUrl::fromEncoded(*location));
      continue;
    }
    return HttpsAnswer{
        .status = answer->status(),
        .content_type = answer->header("Content-Type").value_or(QByteArray()),
        .body = answer->body(),
    };
  }
}

}  // namespace tracknook
