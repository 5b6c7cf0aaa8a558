/*
 * Turns one update check into a single result, with every failure mapped to std::monostate.
 * check_for_update builds an UpdateRequest, filling architecture and OS version from the machine
 * when the options leave them unset, and rejects an unsupported architecture or an unreadable
 * current version before any network use. It then form-encodes the query onto base_url +
 * "/update", insists on an https address and a TLS backend, builds the TLS settings, and sends the
 * request through fetch. _evaluate_answer judges the answer against the request. Version groups
 * are compared as digit strings, so groups of any length compare without overflow.
 */
#include "core/updater/update_client.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QStringDecoder>
#include <QUrl>
#include <exception>

#include "core/database/resource_path.h"
#include "core/updater/https_get.h"
#include "core/updater/update_validation.h"

namespace tracknook {

namespace {

// Accepts only lowercase ASCII letters, digits, "-" and "."; the caller lowercases first. An empty
// view passes, so emptiness is checked separately.
bool is_dns_name(QStringView host) {
  for (QChar c : host) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (!ok) return false;
  }
  return true;
}

// Removes every trailing dot, so "example.com.." becomes "example.com"; a host made only of dots
// becomes empty.
QString strip_trailing_dots(QString host) {
  while (host.endsWith(u'.'))
    host.chop(1);
  return host;
}

// Gives a value only for a top-level object or array; any other top level gives none.
std::optional<QJsonValue> parse_json_utf8(const QByteArray& body) {
  // JSON text carries no byte-order mark; the decoder below would drop one without a word.
  if (body.startsWith("\xEF\xBB\xBF")) return std::nullopt;
  // Strict UTF-8 first: the JSON reader alone would let broken bytes outside strings decide.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The whole body is decoded in one call with no state kept, so a sequence cut at the end of the
  // body is not carried over to a later call.
  const QString text = decoder.decode(body);
  if (decoder.hasError()) return std::nullopt;
  QJsonParseError error{};
  // The text is encoded back to UTF-8 because fromJson reads bytes.
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  if (document.isObject()) return QJsonValue(document.object());
  if (document.isArray()) return QJsonValue(document.array());
  return std::nullopt;
}

// Exact match only: "Release_Not_Found", or a non-string "error", does not count.
bool is_release_not_found(const QJsonObject& data) {
  return data.value(QLatin1String("error")) == QJsonValue(QStringLiteral("release_not_found"));
}

// Sends one GET and waits for the final answer, redirects followed; none on any failure to reach
// the service or to read its answer within the options' limits of time and size.
std::optional<HttpAnswer> fetch(const QUrl& url, const QString& current_version,
                                const QSslConfiguration& tls, const UpdateCheckOptions& options) {
  // Only the timeout, the deadline and the body-size limit come from the options; the other answer
  // limits and max_redirects keep their HttpsGetLimits defaults.
  HttpsGetLimits limits;
  limits.timeout = options.timeout;
  limits.deadline = options.deadline;
  limits.answer.max_body_bytes = options.max_body_bytes;
  // The version in User-Agent is trimmed, so " 1.2.3 " is sent as "TrackNook-Update/1.2.3".
  const std::optional<HttpsAnswer> answer =
      https_get(url,
                {{"Accept", "application/json"},
                 {"User-Agent", "TrackNook-Update/" + current_version.trimmed().toUtf8()}},
                tls, limits);
  if (!answer) return std::nullopt;
  return HttpAnswer{
      .status = answer->status, .content_type = answer->content_type, .body = answer->body};
}

}  // namespace

QString UpdateCheckOptions::default_ca_bundle_path() {
  return resource_path(QStringLiteral("cacert.pem"));
}

// Rejects any character outside ASCII 0-9, including other scripts' digits. Leading zeros are
// stripped but one digit always remains: "007" becomes "7" and "000" becomes "0". This keeps the
// length comparison in operator<=> valid.
std::optional<VersionNumber> VersionNumber::from_digits(QStringView text) {
  if (text.isEmpty()) return std::nullopt;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  while (text.size() > 1 && text.front() == u'0')
    text = text.sliced(1);
  VersionNumber number;
  number.digits_ = text.toString();
  return number;
}

// Digit strings carry no leading zeros, so a longer one is larger: "10" against "9" is decided by
// length 2 > 1. For equal lengths, comparing ASCII digits code unit by code unit gives numeric
// order.
std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b) {
  if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
  return QString::compare(a.digits_, b.digits_, Qt::CaseSensitive) <=> 0;
}

// Plain concatenation, so a base ending in "/" yields "//update".
QString update_url(const QString& base_url) {
  return base_url + u"/update";
}

// The text is trimmed, then the whole of it must match: "v01.2.3" gives {1, 2, 3}, while
// "1.2.3-beta", "1.2" and a JSON number give none.
std::optional<VersionTuple> _version_tuple(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  static const QRegularExpression semver(
      QRegularExpression::anchoredPattern(QStringLiteral("[vV]?([0-9]+)\\.([0-9]+)\\.([0-9]+)")));
  const QRegularExpressionMatch match = semver.match(value.toString().trimmed());
  if (!match.hasMatch()) return std::nullopt;
  VersionTuple result{};
  for (int i = 0; i < 3; ++i) {
    const std::optional<VersionNumber> number =
        VersionNumber::from_digits(match.capturedView(i + 1));
    if (!number) return std::nullopt;
    result[i] = *number;
  }
  return result;
}

std::optional<VersionTuple> _os_version_tuple(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString().trimmed();
  if (text.isEmpty()) return std::nullopt;
  const QList<QStringView> parts = QStringView(text).split(u'.');
  if (parts.size() > 3) return std::nullopt;
  VersionTuple result{};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const std::optional<VersionNumber> number = VersionNumber::from_digits(parts[i]);
    if (!number) return std::nullopt;
    result[i] = *number;
  }
  return result;
}

std::optional<QDateTime> _parse_timestamp(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  const QString text = value.toString();
  // Extended form: date, "T" (or a space), hours and minutes, optional seconds and fraction, then
  // "Z" or an offset "+HH:MM". Anchored to the whole text: "$" alone would let a final line
  // break through.
  static const QRegularExpression form(QRegularExpression::anchoredPattern(
      QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})"
                     "(?::([0-9]{2})(?:\\.([0-9]{1,9}))?)?(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))")));
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch()) return std::nullopt;
  // A group that did not take part captures nothing, and its empty text converts to 0; this is how
  // absent seconds become 0.
  const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
  const QDate date(number(1), number(2), number(3));
  // The fraction is padded or cut to three digits: "5" becomes 500 ms and "123456" becomes 123 ms,
  // truncated rather than rounded.
  const int millis =
      m.capturedView(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, u'0').left(3).toInt();
  const QTime time(number(4), number(5), number(6), millis);
  // QDate and QTime validity rejects a thirteenth month, a day past the month's end and hour 24,
  // none of which the pattern alone excludes.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  int offset_seconds = 0;
  // Group 8 holds "Z"; when it is empty, the numeric offset matched instead. For example, "-05:30"
  // gives (5*60+30)*60*-1 = -19800 seconds.
  if (m.capturedView(8).isEmpty()) {
    const int hours = number(10);
    const int minutes = number(11);
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset_seconds = (hours * 60 + minutes) * 60 * (m.capturedView(9) == u"-" ? -1 : 1);
  }
  const QDateTime moment(date, time, Qt::OffsetFromUTC, offset_seconds);
  if (!moment.isValid()) return std::nullopt;
  return moment.toUTC();
}

// The first name present wins even when its value is null: with "latestVersion": null and
// "version": "1.2.3", the result is null and the later name is never consulted.
QJsonValue _payload_value(const QJsonObject& data, std::initializer_list<QLatin1String> names) {
  for (QLatin1String name : names) {
    if (data.contains(name)) return data.value(name);
  }
  return QJsonValue(QJsonValue::Undefined);
}

// One non-string or empty member empties the whole list, and so does an empty array.
QStringList _string_tuple(const QJsonValue& value) {
  if (value.isString()) {
    const QString text = value.toString();
    return text.isEmpty() ? QStringList() : QStringList{text};
  }
  if (!value.isArray()) return {};
  const QJsonArray array = value.toArray();
  QStringList result;
  for (const QJsonValue& member : array) {
    if (!member.isString() || member.toString().isEmpty()) return {};
    result.append(member.toString());
  }
  return result;
}

bool _is_allowed_download_url(const QJsonValue& value, const QStringList& allowed_suffixes) {
  if (!value.isString()) return false;
  const QString link = value.toString();
  if (link.isEmpty()) return false;
  // The generic split of RFC 3986, appendix B: scheme, then the authority after "//".
  static const QRegularExpression split(QStringLiteral("^(?:([^:/?#]+):)?(?://([^/?#]*))?"));
  const QRegularExpressionMatch match = split.match(link);
  if (!match.hasMatch() || match.capturedView(1).compare(u"https", Qt::CaseInsensitive) != 0) {
    return false;
  }
  // "https:example.com" has a scheme but no "//" authority, so it is rejected.
  if (match.capturedStart(2) < 0) return false;
  const QString authority = match.captured(2);
  // No user name or password, and no port part at all (":443", ":" and ":x" alike).
  if (authority.contains(u'@') || authority.contains(u':')) return false;
  const QString host = strip_trailing_dots(authority.toLower());
  // Only a plain DNS name: a browser reads characters such as "\" or "%" in a host its own way,
  // which would make the suffix test below meaningless.
  if (host.isEmpty() || !is_dns_name(host)) return false;
  for (const QString& allowed : allowed_suffixes) {
    const QString suffix = allowed.toLower();
    if (suffix.isEmpty()) continue;
    // The host must equal the suffix or end in "." + suffix: with "example.com" allowed,
    // "cdn.example.com" passes and "badexample.com" does not.
    if (host == suffix || host.endsWith(u'.' + suffix)) return true;
  }
  return false;
}

bool _response_is_json(const QByteArray& content_type) {
  // Only the part before the first ";" counts, trimmed and lowercased: "Application/JSON;
  // charset=utf-8" passes, while an empty header does not.
  const QByteArray media_type = content_type.split(';').constFirst().trimmed().toLower();
  return media_type.count('/') == 1 && media_type == "application/json";
}

// A path that is empty or names no existing file falls back to the default configuration's trust
// store. FixedString reads wildcard characters in the path literally.
std::optional<QSslConfiguration> _ssl_context(const QString& ca_bundle_path) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  if (!ca_bundle_path.isEmpty() && QFileInfo::exists(ca_bundle_path)) {
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(
        ca_bundle_path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty()) return std::nullopt;
    tls.setCaCertificates(authorities);
  }
  return tls;
}

QByteArray _form_encode(const QList<std::pair<QString, QString>>& pairs) {
  const auto encode = [](const QString& text) {
    QByteArray out;
    for (const char byte : text.toUtf8()) {
      const auto c = static_cast<unsigned char>(byte);
      const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' ||
                              c == '~';
      if (unreserved) {
        out.append(byte);
      } else if (c == ' ') {
        out.append('+');
      } else {
        // Every other byte becomes two uppercase hex digits: "/" becomes "%2F", and "é" becomes
        // "%C3%A9" from its two UTF-8 bytes. For example, "a b/é" encodes as "a+b%2F%C3%A9".
        out.append('%').append(QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
      }
    }
    return out;
  };
  QByteArrayList encoded;
  for (const auto& [key, value] : pairs)
    encoded.append(encode(key) + '=' + encode(value));
  // Pairs keep their given order, and keys are encoded like values.
  return encoded.join('&');
}

// The checks run in a fixed order: status, then content type, then JSON shape, then fields, then
// compatibility. The first failure gives none.
UpdateResult _evaluate_answer(const UpdateRequest& request, const HttpAnswer& answer) {
  if (answer.status == 204) return NoReleaseInfo(request.current_version);
  // On 404 the Content-Type is not checked; only a JSON object with the "release_not_found" error
  // means "no release".
  if (answer.status == 404) {
    const std::optional<QJsonValue> error_body = parse_json_utf8(answer.body);
    if (error_body && error_body->isObject() && is_release_not_found(error_body->toObject())) {
      return NoReleaseInfo(request.current_version);
    }
    return std::monostate();
  }
  if (answer.status != 200) return std::monostate();
  if (!_response_is_json(answer.content_type)) return std::monostate();
  const std::optional<QJsonValue> parsed = parse_json_utf8(answer.body);
  if (!parsed || !parsed->isObject()) return std::monostate();
  const QJsonObject data = parsed->toObject();

  // "No release" outranks every other member of the object.
  if (is_release_not_found(data)) return NoReleaseInfo(request.current_version);

  const QJsonValue app_id = data.value(QLatin1String("app_id"));
  // An absent or null app_id is accepted; any other value, a non-string included, must equal the
  // request's.
  if (!app_id.isUndefined() && !app_id.isNull() && app_id != QJsonValue(request.app_id)) {
    return std::monostate();
  }

  const QJsonValue latest =
      _payload_value(data, {QLatin1String("latestVersion"), QLatin1String("version")});
  const QJsonValue link =
      _payload_value(data, {QLatin1String("downloadUrl"), QLatin1String("url")});
  const QJsonValue notes =
      _payload_value(data, {QLatin1String("releaseNotes"), QLatin1String("notes")});
  const QJsonValue required =
      _payload_value(data, {QLatin1String("forceUpdate"), QLatin1String("critical")});
  const QJsonValue minimum =
      _payload_value(data, {QLatin1String("minimumVersion"), QLatin1String("minimum_version")});
  const QJsonValue published =
      _payload_value(data, {QLatin1String("publishedAt"), QLatin1String("published_at")});
  const QJsonValue platform = data.value(QLatin1String("platform"));
  const QJsonValue channel = data.value(QLatin1String("channel"));

  const std::optional<VersionTuple> latest_version = _version_tuple(latest);
  const std::optional<VersionTuple> minimum_version = _version_tuple(minimum);
  // Each required member must be present and well formed. Platform and channel must equal the
  // request's texts exactly. The timestamp is only validated; its original text is what gets
  // stored.
  const bool valid =
      latest_version && _is_allowed_download_url(link, request.allowed_download_host_suffixes) &&
      notes.isString() && required.isBool() && minimum_version && _parse_timestamp(published) &&
      platform == QJsonValue(request.platform_name) && channel == QJsonValue(request.channel);
  if (!valid) return std::monostate();

  QStringList architectures = _string_tuple(
      _payload_value(data, {QLatin1String("architectures"), QLatin1String("architecture")}));
  // An absent, empty or malformed architecture list counts as just the requested architecture, so
  // the check below then passes.
  if (architectures.isEmpty()) architectures = QStringList{request.architecture};
  if (!architectures.contains(request.architecture)) return std::monostate();

  QJsonValue minimum_os = _payload_value(
      data, {QLatin1String("minimumOS"), QLatin1String("minimum_os"), QLatin1String("min_os")});
  if (minimum_os.isUndefined() || minimum_os.isNull()) minimum_os = QJsonValue(MIN_OS_VERSION);
  const std::optional<VersionTuple> minimum_os_version = _os_version_tuple(minimum_os);
  if (!minimum_os_version) return std::monostate();

  // An empty OS version skips the test. Otherwise a local "14" ({14, 0, 0}) is below a minimum of
  // "14.1" ({14, 1, 0}) and gives none.
  if (!request.os_version.isEmpty()) {
    const std::optional<VersionTuple> local_os = _os_version_tuple(request.os_version);
    if (!local_os || *local_os < *minimum_os_version) return std::monostate();
  }

  const std::optional<VersionTuple> current = _version_tuple(request.current_version);
  if (!current) return std::monostate();
  return UpdateInfo({
      .latest_version = latest.toString(),
      .download_url = link.toString(),
      .release_notes = notes.toString(),
      .force_update = required.toBool() || *minimum_version > *current,
      .minimum_version = minimum.toString(),
      .published_at = published.toString(),
      .platform = platform.toString(),
      .channel = channel.toString(),
      .app_id = app_id.isString() ? app_id.toString() : request.app_id,
      .architectures = architectures,
      .minimum_os = minimum_os.toString(),
      .update_available = *latest_version > *current,
  });
}

UpdateResult check_for_update(const QString& app_id, const QString& current_version,
                              const UpdateCheckOptions& options) {
  try {
    UpdateRequest request{
        .app_id = app_id,
        .current_version = current_version,
        .platform_name = options.platform_name,
        .architecture =
            options.architecture.isEmpty() ? current_architecture() : options.architecture,
        .os_version = options.os_version ? *options.os_version : current_os_version(),
        .channel = options.channel,
        .allowed_download_host_suffixes = options.allowed_download_host_suffixes,
    };
    // Rejected before any network use, as is an unreadable current version on the next line.
    if (!SUPPORTED_ARCHITECTURES.contains(request.architecture)) return std::monostate();
    if (!_version_tuple(current_version)) return std::monostate();

    const QByteArray query = _form_encode({
        {QStringLiteral("app_id"), request.app_id},
        {QStringLiteral("platform"), request.platform_name},
        {QStringLiteral("arch"), request.architecture},
        {QStringLiteral("os_version"), request.os_version},
        {QStringLiteral("channel"), request.channel},
    });
    // The form-encoded query holds only ASCII, so fromLatin1 keeps it byte for byte.
    const QUrl url(update_url(options.base_url) + u'?' + QString::fromLatin1(query),
                   QUrl::StrictMode);
    // The service is only ever asked over verified TLS.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty()) return std::monostate();
    // With no TLS backend available, the check stops here without attempting a connection.
    if (!QSslSocket::supportsSsl()) return std::monostate();
    const std::optional<QSslConfiguration> tls = _ssl_context(options.ca_bundle_path);
    if (!tls) return std::monostate();

    const std::optional<HttpAnswer> answer = fetch(url, current_version, *tls, options);
    if (!answer) return std::monostate();
    return _evaluate_answer(request, *answer);
  } catch (const std::exception&) {
    return std::monostate();
  } catch (...) {
    return std::monostate();
  }
}

// An unreadable text on either side gives false. "v1.2.3" against "1.2.3" is equal and gives
// false, while "1.10.0" against "1.9.0" gives true because 10 has more digits than 9.
bool is_newer(const QString& remote_version, const QString& current_version) {
  const std::optional<VersionTuple> remote = _version_tuple(remote_version);
  const std::optional<VersionTuple> current = _version_tuple(current_version);
  return remote && current && *remote > *current;
}

}  // namespace tracknook
