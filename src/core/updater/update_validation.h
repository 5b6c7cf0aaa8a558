// Pure pieces of the update client, exposed for its tests; nothing here touches the network.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <compare>
#include <initializer_list>
#include <optional>
#include <utility>

#include "core/updater/update_info.h"

namespace tracknook {

// One group of a version: a non-negative whole number of any length, held as its decimal digits
// without leading zeros, so that no group a service sends can overflow into a wrong comparison.
class VersionNumber {
 public:
  VersionNumber() = default;
  // Implicit, as for any number type: lets code and tests write {1, 2, 3}.
  VersionNumber(quint64 value) : digits_(QString::number(value)) {}

  // None unless `text` is a non-empty run of ASCII digits.
  static std::optional<VersionNumber> from_digits(QStringView text);

  const QString& digits() const { return digits_; }

  friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
  // More digits is larger; equally many compare digit by digit.
  friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b);

 private:
  QString digits_ = QStringLiteral("0");
};

// Three numbers, major first; compared lexicographically.
using VersionTuple = std::array<VersionNumber, 3>;

// A version text ("1.2.3", "v01.2.3", surrounding white space allowed) as three numbers, each of
// any length; empty for anything else, a JSON number included.
std::optional<VersionTuple> _version_tuple(const QJsonValue& value);

// An OS version text of one to three dotted groups of digits ("15", "10.0.22631"), missing groups
// counting as 0; empty for anything else.
std::optional<VersionTuple> _os_version_tuple(const QJsonValue& value);

// An ISO 8601 date and time with a UTC offset ("Z" or "+HH:MM"), as a UTC time; none for a
// time without offset, a date alone, or anything else.
std::optional<QDateTime> _parse_timestamp(const QJsonValue& value);

// The value under the first of `names` that `data` holds, null included; undefined when it holds
// none of them.
QJsonValue _payload_value(const QJsonObject& data, std::initializer_list<QLatin1String> names);

// A non-empty text as a list of one; a non-empty list of non-empty texts as those texts; anything
// else as the empty list.
QStringList _string_tuple(const QJsonValue& value);

// Whether `value` is an https link without user, password or port whose host is one of
// `allowed_suffixes` or a sub-host of one.
bool _is_allowed_download_url(const QJsonValue& value, const QStringList& allowed_suffixes);

// Whether a Content-Type header value names the media type application/json (parameters
// ignored). An absent header is passed as an empty value.
bool _response_is_json(const QByteArray& content_type);

// The TLS settings of the request: peer and host-name verification on, trusting the bundle at
// `ca_bundle_path` when that file exists, else the system store. None when the bundle exists but
// holds no certificate.
std::optional<QSslConfiguration> _ssl_context(const QString& ca_bundle_path);

// Form encoding of a query: unreserved bytes as they are, space as "+", every other byte of the
// UTF-8 form as "%XX"; pairs joined by "&".
QByteArray _form_encode(const QList<std::pair<QString, QString>>& pairs);

// What the client asked for; the answer is judged against it.
struct UpdateRequest {
  QString app_id;
  QString current_version;
  QString platform_name;
  QString architecture;
  QString os_version;
  QString channel;
  QStringList allowed_download_host_suffixes;
};

// The final HTTP answer, after redirects.
struct HttpAnswer {
  int status = 0;
  QByteArray content_type;
  QByteArray body;
};

// The judgement of an answer that arrived whole: a release, "no release", or none.
UpdateResult _evaluate_answer(const UpdateRequest& request, const HttpAnswer& answer);

}  // namespace tracknook
