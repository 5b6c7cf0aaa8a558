// The pure rules of the update client: versions, OS versions, timestamps, answer members,
// download links, content types and the query encoding.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/updater/update_client.h"
#include "core/updater/update_validation.h"

namespace tracknook {
namespace {

using Tuple = std::optional<VersionTuple>;

VersionNumber digits(const char* text) {
  return VersionNumber::from_digits(QString::fromLatin1(text)).value();
}

TEST(UpdaterValidation, VersionTextIsThreeNumbersWithOptionalV) {
  const struct {
    QJsonValue value;
    Tuple expected;
  } cases[] = {
      {QJsonValue("1.2.3"), VersionTuple{1, 2, 3}},
      {QJsonValue("v1.2.3"), VersionTuple{1, 2, 3}},
      {QJsonValue("V1.10.0"), VersionTuple{1, 10, 0}},
      {QJsonValue(" 1.2.3\n"), VersionTuple{1, 2, 3}},
      {QJsonValue("01.02.03"), VersionTuple{1, 2, 3}},
      {QJsonValue("1.2"), std::nullopt},
      {QJsonValue("1.2.3.4"), std::nullopt},
      {QJsonValue("1.2.3-beta"), std::nullopt},
      {QJsonValue("vv1.2.3"), std::nullopt},
      {QJsonValue("1. 2.3"), std::nullopt},
      {QJsonValue("1.2.x"), std::nullopt},
      {QJsonValue(""), std::nullopt},
      {QJsonValue(1.2), std::nullopt},
      {QJsonValue(QJsonValue::Null), std::nullopt},
      {QJsonValue(QJsonValue::Undefined), std::nullopt},
      {QJsonValue(QJsonArray{"1.2.3"}), std::nullopt},
      // Larger than any integer type holds, and still read whole.
      {QJsonValue("99999999999999999999999.0.0"),
       VersionTuple{digits("99999999999999999999999"), 0, 0}},
      {QJsonValue("1.000000000000000000000000000002.3"), VersionTuple{1, 2, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_version_tuple(c.value), c.expected) << c.value.toVariant().toString().toStdString();
  }
}

TEST(UpdaterValidation, IsNewerComparesNumbersAndNeedsTwoValidVersions) {
  const struct {
    const char* remote;
    const char* current;
    bool expected;
  } cases[] = {
      {"1.10.0", "1.9.9", true},
      {"1.2.4", "1.2.3", true},
      {"2.0.0", "1.99.99", true},
      {"V1.2.3", "1.2.3", false},
      {"1.2.3", "1.2.4", false},
      {"1.2.0", "1.2", false},
      {"banana", "1.0.0", false},
      {"2.0.0", "banana", false},
      // Groups past 64 bits: 2^64 against the largest 64-bit value, then 20 and 40 digits.
      {"18446744073709551616.0.0", "18446744073709551615.0.0", true},
      {"99999999999999999999.0.0", "1.1.0", true},
      {"1.1.0", "99999999999999999999.0.0", false},
      {"1.99999999999999999999.0", "1.99999999999999999998.9", true},
      {"1.1.1000000000000000000000000000000000000000",
       "1.1.999999999999999999999999999999999999999", true},
      {"1.1.9999999999999999999999999999999999999999",
       "1.1.9999999999999999999999999999999999999999", false},
      // Leading zeros do not make a group larger.
      {"0001.02.3", "1.2.3", false},
      {"1.2.3", "0001.02.3", false},
      {"1.00000000000000000000000000010.0", "1.9.0", true},
      {"1.2.000000000000000000000000000000000000000004", "1.2.3", true},
      {"0.0.0", "00.000.0000", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_newer(c.remote, c.current), c.expected) << c.remote << " vs " << c.current;
  }
}

TEST(UpdaterValidation, OsVersionIsOneToThreeGroupsOfDigits) {
  const struct {
    QJsonValue value;
    Tuple expected;
  } cases[] = {
      {QJsonValue("15"), VersionTuple{15, 0, 0}},
      {QJsonValue("14.6"), VersionTuple{14, 6, 0}},
      {QJsonValue(" 10.0.22631 "), VersionTuple{10, 0, 22631}},
      {QJsonValue("015.99999999999999999999"), VersionTuple{15, digits("99999999999999999999"), 0}},
      {QJsonValue("10.0.22631.1"), std::nullopt},
      {QJsonValue("15.x"), std::nullopt},
      {QJsonValue("15."), std::nullopt},
      {QJsonValue(".15"), std::nullopt},
      {QJsonValue("15..1"), std::nullopt},
      {QJsonValue("+15"), std::nullopt},
      {QJsonValue(""), std::nullopt},
      {QJsonValue("   "), std::nullopt},
      {QJsonValue(15), std::nullopt},
      {QJsonValue(QJsonValue::Null), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_os_version_tuple(c.value), c.expected)
        << c.value.toVariant().toString().toStdString();
  }
}

TEST(UpdaterValidation, TimestampNeedsDateTimeAndOffset) {
  const QDateTime ten_utc(QDate(2025, 5, 1), QTime(10, 0), Qt::UTC);
  EXPECT_EQ(_parse_timestamp(QJsonValue("2025-05-01T12:00:00+02:00")), ten_utc);
  EXPECT_EQ(_parse_timestamp(QJsonValue("2025-05-01T10:00:00Z")), ten_utc);
  EXPECT_EQ(_parse_timestamp(QJsonValue("2025-05-01T07:30:00-02:30")), ten_utc);
  EXPECT_EQ(_parse_timestamp(QJsonValue("2025-05-01T10:00:00.250Z")), ten_utc.addMSecs(250));
  EXPECT_EQ(_parse_timestamp(QJsonValue("2025-05-01T10:00:00.123456+00:00")),
            ten_utc.addMSecs(123));

  for (const char* refused : {
           "2025-05-01T12:00:00",     // no offset
           "2025-05-01",              // a date alone
           "2025-05-01Z",             // a date alone, with offset
           " 2025-05-01T10:00:00Z",   // surrounding white space
           "2025-05-01T10:00:00Z ",   //
           "2025-05-01T10:00:00Z\n",  // "$" alone matches before a final line break
           "2025-05-01T10:00:00+02:00\n",
           "2025-02-30T10:00:00Z",       // no such day
           "2025-05-01T24:00:00Z",       // no such hour
           "2025-05-01T10:00:00+24:00",  // no such offset
           "2025-05-01T10:00:00z",       //
           "01/05/2025 10:00 +0000",     //
           "",                           //
       }) {
    EXPECT_FALSE(_parse_timestamp(QJsonValue(refused))) << refused;
  }
  EXPECT_FALSE(_parse_timestamp(QJsonValue(1746093600)));
  EXPECT_FALSE(_parse_timestamp(QJsonValue(QJsonValue::Null)));
}

TEST(UpdaterValidation, PayloadValueTakesTheFirstNamePresentEvenWhenNull) {
  const QJsonObject data{{"latestVersion", QJsonValue::Null}, {"version", "1.2.0"}, {"url", "u"}};
  EXPECT_TRUE(
      _payload_value(data, {QLatin1String("latestVersion"), QLatin1String("version")}).isNull());
  EXPECT_EQ(_payload_value(data, {QLatin1String("downloadUrl"), QLatin1String("url")}),
            QJsonValue("u"));
  EXPECT_TRUE(_payload_value(data, {QLatin1String("a"), QLatin1String("b")}).isUndefined());
}

TEST(UpdaterValidation, StringTupleAcceptsATextOrAListOfTexts) {
  EXPECT_EQ(_string_tuple(QJsonValue("arm64")), QStringList{"arm64"});
  EXPECT_EQ(_string_tuple(QJsonValue(QJsonArray{"arm64", "x86_64"})),
            (QStringList{"arm64", "x86_64"}));
  for (const QJsonValue& value :
       {QJsonValue(""), QJsonValue(QJsonArray{}), QJsonValue(QJsonArray{"arm64", ""}),
        QJsonValue(QJsonArray{"arm64", 64}), QJsonValue(64),
        QJsonValue(QJsonObject{{"arm64", true}}), QJsonValue(QJsonValue::Null)}) {
    EXPECT_TRUE(_string_tuple(value).isEmpty()) << value.toVariant().toString().toStdString();
  }
}

TEST(UpdaterValidation, DownloadLinkMustBeHttpsToAnAllowedHostWithoutUserOrPort) {
  const QStringList allowed{"tracknook.test"};
  const struct {
    const char* link;
    bool allowed;
  } cases[] = {
      {"https://tracknook.test/download", true},
      {"https://downloads.tracknook.test/TrackNook-1.2.0.dmg", true},
      {"https://a.b.tracknook.test", true},
      {"HTTPS://Downloads.TrackNook.Test/x", true},
      {"https://downloads.tracknook.test./x", true},
      {"https://downloads.tracknook.test/x?from=https://elsewhere.test#y", true},
      {"http://downloads.tracknook.test/x", false},
      {"ftp://downloads.tracknook.test/x", false},
      {"//downloads.tracknook.test/x", false},
      {"https:downloads.tracknook.test/x", false},
      {"https:///x", false},
      {"https://./x", false},
      {"https://downloads.tracknook.test:443/x", false},
      {"https://downloads.tracknook.test:/x", false},
      {"https://downloads.tracknook.test:x/x", false},
      {"https://user@downloads.tracknook.test/x", false},
      {"https://user:secret@downloads.tracknook.test/x", false},
      {"https://eviltracknook.test/x", false},
      {"https://tracknook.test.elsewhere.test/x", false},
      {"https://elsewhere.test/tracknook.test", false},
      // A browser reads "\" as "/" and would go to elsewhere.test.
      {"https://elsewhere.test\\.tracknook.test/x", false},
      {"https://elsewhere.test%2F.tracknook.test/x", false},
      {"https://[::1]/x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_is_allowed_download_url(QJsonValue(c.link), allowed), c.allowed) << c.link;
  }
  EXPECT_FALSE(_is_allowed_download_url(QJsonValue(QJsonValue::Null), allowed));
  EXPECT_FALSE(_is_allowed_download_url(QJsonValue(42), allowed));
  EXPECT_FALSE(_is_allowed_download_url(QJsonValue("https://tracknook.test/x"), {}));
}

TEST(UpdaterValidation, OnlyTheMediaTypeApplicationJsonCounts) {
  for (const char* accepted : {"application/json", "application/json; charset=utf-8",
                               "Application/JSON", " application/json ;x=y"}) {
    EXPECT_TRUE(_response_is_json(accepted)) << accepted;
  }
  for (const char* refused :
       {"", "text/json", "text/plain", "application/json/x", "applicationjson",
        "application/problem+json", "charset=utf-8; application/json"}) {
    EXPECT_FALSE(_response_is_json(refused)) << refused;
  }
}

TEST(UpdaterValidation, QueryIsFormEncodedInOrder) {
  EXPECT_EQ(
      _form_encode({{"app_id", "tracknook"},
                    {"os_version", "10.0 22631"},
                    {"x", QString::fromUtf8("a&b=c/+\xC3\xA9~_.-Z9")},
                    {"empty", ""}}),
      QByteArray("app_id=tracknook&os_version=10.0+22631&x=a%26b%3Dc%2F%2B%C3%A9~_.-Z9&empty="));
}

TEST(UpdaterValidation, TlsAlwaysVerifiesAndTrustsTheShippedBundleOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::optional<QSslConfiguration> system = _ssl_context(dir.filePath("missing.pem"));
  ASSERT_TRUE(system);
  EXPECT_EQ(system->peerVerifyMode(), QSslSocket::VerifyPeer);

  // A bundle that is present but holds no certificate is an error, not the system store.
  QFile junk(dir.filePath("cacert.pem"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a certificate\n");
  junk.close();
  EXPECT_FALSE(_ssl_context(junk.fileName()));
}

TEST(UpdaterValidation, UpdateInfoAliasesAndCopy) {
  const UpdateInfo info({.latest_version = "1.2.0",
                         .download_url = "https://tracknook.test/x",
                         .release_notes = "notes",
                         .force_update = true,
                         .minimum_version = "1.0.0",
                         .published_at = "2025-05-01T10:00:00Z",
                         .platform = "macos",
                         .channel = "stable",
                         .app_id = "tracknook",
                         .architectures = SUPPORTED_ARCHITECTURES,
                         .minimum_os = MIN_OS_VERSION,
                         .update_available = false});
  EXPECT_EQ(info.version(), "1.2.0");
  EXPECT_EQ(info.url(), "https://tracknook.test/x");
  EXPECT_EQ(info.notes(), "notes");
  EXPECT_TRUE(info.critical());
  EXPECT_FALSE(info.update_available());
  const UpdateInfo newer = info.with_update_available(true);
  EXPECT_TRUE(newer.update_available());
  EXPECT_FALSE(info.update_available());
  EXPECT_EQ(newer.with_update_available(false), info);
  EXPECT_FALSE(NoReleaseInfo("1.1.0").update_available());
}

}  // namespace
}  // namespace tracknook
