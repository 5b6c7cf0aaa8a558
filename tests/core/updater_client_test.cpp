// The update client against a real HTTPS server on 127.0.0.1, with a test CA made at start.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/updater/https_get.h"
#include "core/updater/update_client.h"
#include "core/updater/update_worker.h"
#include "support/test_https_server.h"

using namespace std::chrono_literals;

namespace tracknook {
namespace {

using namespace test;

// ---- Fixture -----------------------------------------------------------------------------------

class UpdaterClient : public testing::Test {
 protected:
  // One set of test certificates is shared by every test in the suite. It is created before the
  // first test and deleted after the last, so each test reads it through this static pointer
  // rather than owning a copy.
  static void SetUpTestSuite() { certificates_ = new TestCertificates(); }
  static void TearDownTestSuite() {
    delete certificates_;
    // Resetting to null leaves no dangling pointer if the suite is set up again in the same
    // process.
    certificates_ = nullptr;
  }

  void SetUp() override {
    // Building the CA and server certificates can fail. An ASSERT in SetUp stops the test body
    // from running at all when certificates_ holds an error, and prints that error.
    ASSERT_TRUE(certificates_->error().isEmpty()) << certificates_->error().toStdString();
  }

  // Options for a macOS x86_64 machine on 15.1 asking `server`, trusting only the test CA.
  static UpdateCheckOptions options_for(const TestHttpsServer& server) {
    UpdateCheckOptions options;
    // A 3 s timeout keeps a broken exchange from hanging a test; the timing tests below lower it
    // further.
    options.timeout = 3s;
    options.platform_name = "macos";
    options.architecture = "x86_64";
    options.os_version = QString("15.1");
    options.channel = "stable";
    // The client appends "/update" and the query to this base, giving targets such as
    // "/api/v1/update?app_id=…" as the request test checks.
    options.base_url = server.url("/api/v1");
    // The download host "downloads.tracknook.test" used by valid_release lies under this suffix,
    // so the unedited release passes the link check.
    options.allowed_download_host_suffixes = {"tracknook.test"};
    // Only the bundle made at start is trusted, so a server certificate from any other issuer
    // fails the handshake.
    options.ca_bundle_path = certificates_->ca_bundle();
    return options;
  }

  static QJsonObject valid_release() {
    // Every field agrees with the machine from options_for: platform macos, channel stable, x86_64
    // among the architectures, and minimumOS 15.0 at or below 15.1. latestVersion 1.2.0 is newer
    // than the 1.1.0 the tests run as, and minimumVersion 1.0.0 is below it, so the answer is a
    // release that is newer but not forced. Cases edit a fresh copy of this object.
    return QJsonObject{
        {"app_id", "tracknook"},
        {"latestVersion", "1.2.0"},
        {"downloadUrl", "https://downloads.tracknook.test/TrackNook-1.2.0.dmg"},
        {"releaseNotes", "Faster scans."},
        {"forceUpdate", false},
        {"minimumVersion", "1.0.0"},
        {"publishedAt", "2025-05-01T12:00:00+02:00"},
        {"platform", "macos"},
        {"channel", "stable"},
        {"architectures", QJsonArray{"arm64", "x86_64"}},
        {"minimumOS", "15.0"},
    };
  }

  static QByteArray json(const QJsonObject& object) {
    // Compact output has no added white space, so its size is exact. The body-limit cases pad it
    // by computing from this size.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
  }

  // Being an inline static, the member is defined in the class itself. It stays null outside the
  // suite's set-up and tear-down.
  static inline TestCertificates* certificates_ = nullptr;
};

// What a case expects.
enum class Kind { None, NoRelease, Release };

Kind kind_of(const UpdateResult& result) {
  // A result holding any alternative other than these two counts as None, whatever else it
  // carries.
  if (std::holds_alternative<UpdateInfo>(result)) return Kind::Release;
  if (std::holds_alternative<NoReleaseInfo>(result)) return Kind::NoRelease;
  return Kind::None;
}

const char* name_of(Kind kind) {
  // Gives the expected and actual kinds as text, so a failing comparison prints readable names
  // instead of enum values.
  switch (kind) {
    case Kind::None:
      return "none";
    case Kind::NoRelease:
      return "NoReleaseInfo";
    case Kind::Release:
      return "UpdateInfo";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

// ---- Answers -----------------------------------------------------------------------------------

TEST_F(UpdaterClient, ValidReleaseKeepsWhatWasReceived) {
  TestHttpsServer server(certificates_->server_config("server"), [](const ReceivedRequest&) {
    return http_answer(200, "application/json", json(valid_release()));
  });
  // The running version 1.1.0 is below the received 1.2.0, which is why update_available is
  // expected to be true at the end.
  const UpdateResult result = check_for_update("tracknook", "1.1.0", options_for(server));
  const UpdateInfo* info = std::get_if<UpdateInfo>(&result);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->latest_version(), "1.2.0");
  EXPECT_EQ(info->download_url(), "https://downloads.tracknook.test/TrackNook-1.2.0.dmg");
  EXPECT_EQ(info->release_notes(), "Faster scans.");
  EXPECT_FALSE(info->force_update());
  EXPECT_EQ(info->minimum_version(), "1.0.0");
  EXPECT_EQ(info->published_at(), "2025-05-01T12:00:00+02:00");
  EXPECT_EQ(info->platform(), "macos");
  EXPECT_EQ(info->channel(), "stable");
  EXPECT_EQ(info->app_id(), "tracknook");
  // The list is kept exactly as received, with both entries, not narrowed to this machine's
  // x86_64.
  EXPECT_EQ(info->architectures(), (QStringList{"arm64", "x86_64"}));
  EXPECT_EQ(info->minimum_os(), "15.0");
  EXPECT_TRUE(info->update_available());
}

TEST_F(UpdaterClient, RequestCarriesTheQueryAndHeadersInOrder) {
  // A 204 with neither content type nor body is the no-release answer, so the request can be
  // inspected without a release being parsed.
  TestHttpsServer server(certificates_->server_config("server"),
                         [](const ReceivedRequest&) { return http_answer(204, {}, {}); });
  UpdateCheckOptions options = options_for(server);
  // The value holds a space, a slash and a two-byte UTF-8 character, so the query has to encode
  // each kind differently.
  options.os_version = QString("15.1 b/\xC3\xA9");  // needs every kind of encoding
  EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options)), Kind::NoRelease);

  const QList<ReceivedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests[0].method, "GET");
  // The parameters come in a fixed order. The space becomes '+', the slash becomes %2F, and each
  // UTF-8 byte is percent-encoded.
  EXPECT_EQ(requests[0].target,
            "/api/v1/"
            "update?app_id=tracknook&platform=macos&arch=x86_64&os_version=15.1+b%2F%C3%A9&channel="
            "stable");
  // header returns every value received under that name, so a one-element list also proves the
  // header was sent exactly once.
  EXPECT_EQ(requests[0].header("Accept"), QList<QByteArray>{"application/json"});
  // The User-Agent carries the running version passed to check_for_update.
  EXPECT_EQ(requests[0].header("User-Agent"), QList<QByteArray>{"TrackNook-Update/1.1.0"});
}

TEST_F(UpdaterClient, AnswersAreJudgedStrictly) {
  // Each case changes the valid answer (or replaces it) and may change the machine.
  struct Case {
    const char* name;
    Kind expected;
    // An empty edit sends the valid release unchanged.
    std::function<void(QJsonObject&)> edit = {};
    int status = 200;
    // std::nullopt sends the answer with no Content-Type header, as in the "no content type" case.
    std::optional<QByteArray> content_type = QByteArray("application/json");
    // When set, these bytes are sent as they are, and whatever edit produced is ignored.
    std::optional<QByteArray> body = {};  // replaces the edited object
    std::function<void(UpdateCheckOptions&)> machine = {};
    // Runs only when the result is an UpdateInfo, to check the fields the case is about.
    std::function<void(const UpdateInfo&)> check = {};
  };
  const auto set = [](const char* key, QJsonValue value) {
    // Both key and value are captured by copy, so the returned edit stays valid after the table is
    // built.
    return [key, value](QJsonObject& o) { o.insert(key, value); };
  };
  const auto remove = [](const char* key) { return [key](QJsonObject& o) { o.remove(key); }; };
  const auto os = [](const char* version) {
    return [version](UpdateCheckOptions& options) { options.os_version = QString(version); };
  };
  // The app_id here differs from the one asked for; the cases using this body show that
  // release_not_found is honoured anyway.
  const QByteArray not_found = R"({"error":"release_not_found","app_id":"another"})";

  // Fields are filled by position, so a case that needs a later field must spell out the earlier
  // ones. That is why "application/json" and empty braces repeat below.
  const Case cases[] = {
      // Status and form.
      {"204", Kind::NoRelease, {}, 204, std::nullopt},
      {"200 release_not_found, even for another app_id",
       Kind::NoRelease,
       {},
       200,
       "application/json",
       not_found},
      {"200 release_not_found beside a valid release", Kind::NoRelease,
       set("error", "release_not_found")},
      {"404 release_not_found", Kind::NoRelease, {}, 404, "application/json", not_found},
      {"404 release_not_found without content type",
       Kind::NoRelease,
       {},
       404,
       std::nullopt,
       not_found},
      {"404 HTML", Kind::None, {}, 404, "text/html", "<html>Not found</html>"},
      {"404 other error", Kind::None, {}, 404, "application/json", R"({"error":"bad_request"})"},
      {"500 with a valid body", Kind::None, {}, 500},
      {"403 release_not_found", Kind::None, {}, 403, "application/json", not_found},
      {"202", Kind::None, {}, 202},
      {"206", Kind::None, {}, 206},
      {"300 without a location", Kind::None, {}, 300},
      {"charset parameter", Kind::Release, {}, 200, "application/json; charset=utf-8"},
      {"text/json", Kind::None, {}, 200, "text/json"},
      {"no content type", Kind::None, {}, 200, std::nullopt},
      {"JSON array", Kind::None, {}, 200, "application/json", R"([{"latestVersion":"1.2.0"}])"},
      {"not UTF-8", Kind::None, {}, 200, "application/json", "{\"releaseNotes\":\"caf\xE9\"}"},
      {"not JSON", Kind::None, {}, 200, "application/json", "{\"latestVersion\":"},
      {"empty body", Kind::None, {}, 200, "application/json", ""},
      {"byte-order mark",
       Kind::None,
       {},
       200,
       "application/json",
       "\xEF\xBB\xBF" + json(valid_release())},
      {"404 release_not_found after a byte-order mark",
       Kind::None,
       {},
       404,
       "application/json",
       "\xEF\xBB\xBF" + not_found},
      // The body limit (64 KiB here): white space around the object counts as body.
      {"body just under the limit",
       Kind::Release,
       {},
       200,
       "application/json",
       json(valid_release()) + QByteArray(64 * 1024 - json(valid_release()).size(), ' '),
       [](UpdateCheckOptions& o) { o.max_body_bytes = 64 * 1024; }},
      {"body one byte over the limit",
       Kind::None,
       {},
       200,
       "application/json",
       json(valid_release()) + QByteArray(64 * 1024 + 1 - json(valid_release()).size(), ' '),
       [](UpdateCheckOptions& o) { o.max_body_bytes = 64 * 1024; }},
      // Edition.
      {"another app_id", Kind::None, set("app_id", "tracknook-pro")},
      {"empty app_id", Kind::None, set("app_id", "")},
      {"app_id as a number", Kind::None, set("app_id", 7)},
      {"null app_id",
       Kind::Release,
       set("app_id", QJsonValue::Null),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.app_id(), "tracknook"); }},
      {"no app_id",
       Kind::Release,
       remove("app_id"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.app_id(), "tracknook"); }},
      // First name present wins, even when null.
      {"latestVersion null beside version", Kind::None,
       [](QJsonObject& o) {
         // The comma sequences both inserts. Because latestVersion is present, even as null, the
         // fallback name "version" is never read, and the result is None.
         o.insert("latestVersion", QJsonValue::Null), o.insert("version", "1.2.0");
       }},
      {"second names", Kind::Release,
       [](QJsonObject& o) {
         // Renames each preferred member to its fallback name. The braced list deduces pairs of
         // const char*.
         for (const auto& [first, second] : {std::pair{"latestVersion", "version"},
                                             {"downloadUrl", "url"},
                                             {"releaseNotes", "notes"},
                                             {"forceUpdate", "critical"},
                                             {"minimumVersion", "minimum_version"},
                                             {"publishedAt", "published_at"},
                                             {"architectures", "architecture"},
                                             {"minimumOS", "minimum_os"}}) {
           // take removes the first name and returns its value, so only the second name is left in
           // the object.
           o.insert(second, o.take(first));
         }
       }},
      {"critical true",
       Kind::Release,
       [](QJsonObject& o) {
         // The value is moved under "critical" and then overwritten with true, so forceUpdate is
         // gone and only the fallback decides force_update.
         o.insert("critical", o.take("forceUpdate")), o.insert("critical", true);
       },
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_TRUE(i.force_update()); }},
      // Member forms.
      {"latestVersion 1.2", Kind::None, set("latestVersion", "1.2")},
      {"latestVersion as a number", Kind::None, set("latestVersion", 1.2)},
      {"latestVersion missing", Kind::None, remove("latestVersion")},
      {"forceUpdate as text", Kind::None, set("forceUpdate", "true")},
      {"forceUpdate as 0", Kind::None, set("forceUpdate", 0)},
      {"empty releaseNotes",
       Kind::Release,
       set("releaseNotes", ""),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.release_notes(), ""); }},
      {"null releaseNotes", Kind::None, set("releaseNotes", QJsonValue::Null)},
      {"minimumVersion 1.0", Kind::None, set("minimumVersion", "1.0")},
      // Download links (the full rules are in the validation test).
      {"http link", Kind::None, set("downloadUrl", "http://downloads.tracknook.test/a.dmg")},
      {"link with :443", Kind::None,
       set("downloadUrl", "https://downloads.tracknook.test:443/a.dmg")},
      {"link with a user", Kind::None,
       set("downloadUrl", "https://me@downloads.tracknook.test/a.dmg")},
      {"suffix without a dot", Kind::None, set("downloadUrl", "https://eviltracknook.test/a.dmg")},
      {"link to the bare allowed host", Kind::Release,
       set("downloadUrl", "https://tracknook.test/a.dmg")},
      {"link with a trailing dot", Kind::Release,
       set("downloadUrl", "https://downloads.tracknook.test./a.dmg")},
      // Timestamps.
      {"time without offset", Kind::None, set("publishedAt", "2025-05-01T12:00:00")},
      {"date alone", Kind::None, set("publishedAt", "2025-05-01")},
      {"time followed by a line break", Kind::None, set("publishedAt", "2025-05-01T10:00:00Z\n")},
      {"time in Z",
       Kind::Release,
       set("publishedAt", "2025-05-01T10:00:00Z"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.published_at(), "2025-05-01T10:00:00Z"); }},
      // Platform and channel.
      {"platform missing", Kind::None, remove("platform")},
      {"platform in capitals", Kind::None, set("platform", "Macos")},
      {"another platform", Kind::None, set("platform", "windows")},
      {"channel in capitals", Kind::None, set("channel", "Stable")},
      {"channel missing", Kind::None, remove("channel")},
      // Architectures.
      {"architectures missing",
       Kind::Release,
       remove("architectures"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.architectures(), QStringList{"x86_64"}); }},
      {"architectures malformed",
       Kind::Release,
       set("architectures", QJsonArray{"x86_64", 64}),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.architectures(), QStringList{"x86_64"}); }},
      {"architectures as one text", Kind::Release, set("architectures", "x86_64")},
      {"only another architecture", Kind::None, set("architectures", QJsonArray{"arm64"})},
      {"architecture in capitals", Kind::None, set("architectures", "X86_64")},
      // Minimum OS.
      {"minimum OS 15 on 14.6",
       Kind::None,
       set("minimumOS", "15"),
       200,
       "application/json",
       {},
       os("14.6")},
      {"minimum OS 15 on 15.0.1",
       Kind::Release,
       set("minimumOS", "15"),
       200,
       "application/json",
       {},
       os("15.0.1"),
       [](const UpdateInfo& i) { EXPECT_EQ(i.minimum_os(), "15"); }},
      {"empty OS version skips the test",
       Kind::Release,
       set("minimumOS", "99"),
       200,
       "application/json",
       {},
       os("")},
      {"OS version of four groups",
       Kind::None,
       {},
       200,
       "application/json",
       {},
       os("10.0.22631.1")},
      {"malformed minimum OS", Kind::None, set("minimumOS", "15.x")},
      {"minimum OS as a number", Kind::None, set("minimumOS", 15)},
      {"null minimum OS",
       Kind::Release,
       set("minimumOS", QJsonValue::Null),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_EQ(i.minimum_os(), MIN_OS_VERSION); }},
      {"min_os above the machine", Kind::None,
       [](QJsonObject& o) { o.remove("minimumOS"), o.insert("min_os", "16"); }},
      // Required and newer.
      {"minimum version above the running one",
       Kind::Release,
       set("minimumVersion", "1.2.0"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_TRUE(i.force_update()); }},
      {"minimum version equal to the running one",
       Kind::Release,
       set("minimumVersion", "v1.1.0"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_FALSE(i.force_update()); }},
      {"same version",
       Kind::Release,
       set("latestVersion", "1.1.0"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_FALSE(i.update_available()); }},
      {"older version",
       Kind::Release,
       set("latestVersion", "1.0.9"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) { EXPECT_FALSE(i.update_available()); }},
      {"a 20-digit major version is newer and required",
       Kind::Release,
       [](QJsonObject& o) {
         // Twenty digits exceed the range of a 64-bit integer. The case still expects this version
         // to rank above 1.1.0, both as latestVersion and as minimumVersion.
         o.insert("latestVersion", "99999999999999999999.0.0");
         o.insert("minimumVersion", "99999999999999999999.0.0");
       },
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) {
         EXPECT_TRUE(i.update_available());
         EXPECT_TRUE(i.force_update());
       }},
      {"1.10.0 is newer than 1.1.0",
       Kind::Release,
       set("latestVersion", "V1.10.0"),
       200,
       "application/json",
       {},
       {},
       [](const UpdateInfo& i) {
         EXPECT_TRUE(i.update_available());
         // The leading 'V' is accepted and the value is kept as received. Its components compare
         // numerically, so 10 ranks above 1.
         EXPECT_EQ(i.latest_version(), "V1.10.0");
       }},
  };

  for (const Case& c : cases) {
    // Every expectation inside the loop is reported with the case's name.
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh valid object, so no edit leaks into the next case.
    QJsonObject object = valid_release();
    if (c.edit) c.edit(object);
    // value_or evaluates json(object) even when body is set; the raw body is still what gets sent.
    const QByteArray answer = http_answer(c.status, c.content_type, c.body.value_or(json(object)));
    // A new server per case means its request log and answer belong to this case alone.
    TestHttpsServer server(certificates_->server_config("server"),
                           [answer](const ReceivedRequest&) { return answer; });
    UpdateCheckOptions options = options_for(server);
    if (c.machine) c.machine(options);

    const UpdateResult result = check_for_update("tracknook", "1.1.0", options);
    // The kinds are compared as strings, so a mismatch prints names like "UpdateInfo" rather than
    // numbers.
    EXPECT_EQ(name_of(kind_of(result)), std::string(name_of(c.expected)));
    if (const UpdateInfo* info = std::get_if<UpdateInfo>(&result); info && c.check) c.check(*info);
    // Every no-release result must report the running version that was passed in.
    if (const NoReleaseInfo* none = std::get_if<NoReleaseInfo>(&result)) {
      EXPECT_EQ(none->current_version(), "1.1.0");
    }
  }
}

// ---- Transport and trust -----------------------------------------------------------------------

TEST_F(UpdaterClient, NoRequestForAnUnsupportedMachineOrABadRunningVersion) {
  TestHttpsServer server(certificates_->server_config("server"), [](const ReceivedRequest&) {
    return http_answer(200, "application/json", json(valid_release()));
  });
  // Architecture names are matched exactly: a capitalised form, an alias and an unsupported one
  // are all rejected.
  for (const char* architecture : {"ARM64", "aarch64", "i386"}) {
    UpdateCheckOptions options = options_for(server);
    options.architecture = architecture;
    EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options)), Kind::None) << architecture;
  }
  // The running version must be a full three-part version; a short one, a pre-release, an empty
  // one and a word all give None.
  for (const char* version : {"1.1", "1.1.0-beta", "", "latest"}) {
    EXPECT_EQ(kind_of(check_for_update("tracknook", version, options_for(server))), Kind::None)
        << version;
  }
  // No case reached the server, so these inputs are rejected before any connection is made.
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdaterClient, ServerMustBeTrustedAndNamedInItsAltNames) {
  // Each entry names a certificate made by TestCertificates for the server to present, and the
  // kind of result expected with it.
  const struct {
    const char* certificate;
    Kind expected;
  } cases[] = {
      {"server", Kind::Release},
      {"san_only", Kind::Release},
      {"rogue", Kind::None},
      {"other", Kind::None},
      // The common name alone, or beside alternative names for another host, names nothing.
      {"cn_only", Kind::None},
      {"cn_host_san_other", Kind::None},
  };
  for (const auto& c : cases) {
    TestHttpsServer server(certificates_->server_config(c.certificate), [](const ReceivedRequest&) {
      return http_answer(200, "application/json", json(valid_release()));
    });
    // A rejected certificate must fail the check without any request being recorded, so the
    // refusal happens during TLS before the query is written.
    EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options_for(server))), c.expected)
        << c.certificate;
    // Nothing, not even the query, goes to a server that is not the service.
    EXPECT_EQ(server.requests().isEmpty(), c.expected == Kind::None) << c.certificate;
  }
}

TEST_F(UpdaterClient, HostIsMatchedAgainstAltNamesByKind) {
  // certificate_names_host is called directly here, without a connection, on a certificate
  // carrying many kinds of names.
  const QSslCertificate names = certificates_->certificate("names");
  ASSERT_FALSE(names.isNull());
  // Its names: DNS Updates.TrackNook.Test, *.downloads.tracknook.test, *.test,
  // xn--bcher-kva.example, 10.0.0.3; IP 10.0.0.1, ::1.
  const struct {
    const char* host;
    bool named;
  } cases[] = {
      {"updates.tracknook.test", true},
      {"UPDATES.TrackNook.test.", true},
      {"updates.tracknook.test.elsewhere.test", false},
      {"tracknook.test", false},
      {"a.downloads.tracknook.test", true},
      {"downloads.tracknook.test", false},
      {"a.b.downloads.tracknook.test", false},
      {"anything.test", false},       // a wildcard over a single label names no one
      {"b\u00fccher.example", true},  // compared in its ASCII form
      {"10.0.0.1", true},
      {"10.0.0.2", false},
      {"10.0.0.3", false},  // an address named only as a DNS entry
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:10.0.0.1", false},
      {"127.0.0.1", false},
  };
  for (const auto& c : cases) {
    // Hosts are converted from UTF-8, so the non-ASCII entry reaches the function as Unicode text,
    // not as raw bytes.
    EXPECT_EQ(certificate_names_host(names, QString::fromUtf8(c.host)), c.named) << c.host;
  }
  EXPECT_FALSE(certificate_names_host(certificates_->certificate("cn_only"), "127.0.0.1"));
  EXPECT_TRUE(certificate_names_host(certificates_->certificate("san_only"), "127.0.0.1"));
}

TEST_F(UpdaterClient, RedirectsAreFollowedButNeverToPlainHttp) {
  const QByteArray release = json(valid_release());
  // The update path answers with a relative redirect to /moved, and every other path answers with
  // the release.
  TestHttpsServer server(certificates_->server_config("server"),
                         [release](const ReceivedRequest& request) {
                           if (request.target.startsWith("/api/v1/update"))
                             return http_answer(302, {}, {}, "Location: /moved\r\n");
                           return http_answer(200, "application/json", release);
                         });
  EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options_for(server))), Kind::Release);
  // Two requests, the original and the redirected one, show the relative Location was resolved
  // against the same server.
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_EQ(server.requests()[1].target, "/moved");

  TestHttpsServer circular(certificates_->server_config("server"), [](const ReceivedRequest&) {
    // Every request is redirected again, so only the client's redirect limit ends the loop.
    return http_answer(302, {}, {}, "Location: /again\r\n");
  });
  EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options_for(circular))), Kind::None);
  // Eleven recorded requests mean the client gives up after ten redirects, without sending an
  // eleventh.
  EXPECT_EQ(circular.requests().size(), 11);  // the first request and ten redirects

  // The plain-http target is a listening port, so only the refusal can stop the client.
  QTcpServer plain;
  // The plain server listens for real, so a client that followed the downgrade would connect and
  // leave a pending connection.
  ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
  const QByteArray location =
      "Location: http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/update\r\n";
  TestHttpsServer downgrading(
      certificates_->server_config("server"),
      [location](const ReceivedRequest&) { return http_answer(301, {}, {}, location); });
  EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options_for(downgrading))), Kind::None);
  // No pending connection shows the http Location was refused without the client connecting to it.
  EXPECT_FALSE(plain.hasPendingConnections());
}

TEST_F(UpdaterClient, SilentOrBrokenServerGivesNoneWithinTheTimeout) {
  const QByteArray release = json(valid_release());
  // Accepts the connection (the system does) but never speaks TLS.
  QTcpServer mute;
  // With no TLS answer, the handshake never completes, and only the timeout ends the check.
  ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
  // Completes TLS, reads the request, never answers.
  TestHttpsServer silent(certificates_->server_config("server"),
                         [](const ReceivedRequest&) { return QByteArray(); });
  // Answers half of the announced body, then closes.
  TestHttpsServer cut(certificates_->server_config("server"), [release](const ReceivedRequest&) {
    // chopped removes the last ten bytes, so the connection ends before the announced body is
    // complete.
    return http_answer(200, "application/json", release).chopped(10);
  });

  for (const QString& base :
       {QStringLiteral("https://127.0.0.1:%1").arg(mute.serverPort()), silent.url(), cut.url()}) {
    // silent only supplies the options; base_url is replaced with each server in turn.
    UpdateCheckOptions options = options_for(silent);
    options.base_url = base;
    // With 500 ms per check, the 3000 ms bound below leaves ample slack while still catching a
    // check that hangs.
    options.timeout = 500ms;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options)), Kind::None)
        << base.toStdString();
    EXPECT_LT(clock.elapsed(), 3000) << base.toStdString();
  }
  // Exactly one request at the silent server shows that the client sent the query once and did not
  // send it again after the timeout.
  EXPECT_EQ(silent.requests().size(), 1);
}

// Writes `head`, then `chunk` every `interval` for as long as the client listens, never letting
// more than a little wait in the socket: a server that floods or trickles.
Responder stream(QByteArray head, QByteArray chunk, std::chrono::milliseconds interval) {
  // The responder writes the head at once and then keeps feeding the same socket from a timer,
  // never closing it itself.
  return [head, chunk, interval](QTcpSocket* socket, const ReceivedRequest&) {
    socket->write(head);
    // Parenting the timer to the socket destroys the timer with the socket.
    auto* timer = new QTimer(socket);
    // Using the socket as the context ends the connection when the socket is destroyed, so the
    // lambda never runs with a dangling pointer.
    QObject::connect(timer, &QTimer::timeout, socket, [socket, chunk] {
      // Writing only while connected and with less than 256 KiB already queued keeps the server's
      // own buffer small, so the memory measured below is mostly the client's.
      if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
        socket->write(chunk);
    });
    timer->start(interval);
  };
}

// The peak resident memory of this process so far, in bytes.
qint64 peak_memory() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is treated as kilobytes, the unit Linux reports, hence the multiplication by 1024.
  return qint64(usage.ru_maxrss) * 1024;
}

TEST_F(UpdaterClient, FloodedOrTrickledAnswerGivesNoneWithinTheDeadline) {
  // The head has no blank line ending it, so each case decides where the header block stops, if
  // ever.
  const QByteArray json_head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
  // Sixty-four padding lines of about a kilobyte each are written per tick, so the header block
  // grows without end.
  const QByteArray padding_lines =
      QByteArray("X-Padding: " + QByteArray(1000, 'a') + "\r\n").repeated(64);
  // The hex size 10000 is 0x10000 bytes, matching the payload, so every chunk is well formed and
  // only the total length is unbounded.
  const QByteArray chunked_part = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
  const struct {
    const char* name;
    QByteArray head;
    QByteArray chunk;
    std::chrono::milliseconds interval;
  } cases[] = {
      {"endless body", json_head + "\r\n{\"releaseNotes\":\"", QByteArray(0x10000, 'a'), 1ms},
      {"endless chunked body", json_head + "Transfer-Encoding: chunked\r\n\r\n", chunked_part, 1ms},
      {"announced length over the limit", json_head + "Content-Length: 100000000000\r\n\r\n",
       QByteArray(0x10000, ' '), 1ms},
      {"endless header lines", json_head, padding_lines, 1ms},
      {"one endless header", json_head + "X-Padding: ", QByteArray(0x10000, 'a'), 1ms},
      {"body trickled a byte at a time", json_head + "Content-Length: 1000\r\n\r\n", " ", 200ms},
      {"headers trickled a byte at a time", "HTTP/1.1 200 OK\r\nX-Slow: ", "a", 200ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpsServer server(certificates_->server_config("server"),
                           stream(c.head, c.chunk, c.interval));
    UpdateCheckOptions options = options_for(server);
    // The timeout bounds each wait for data, and the deadline bounds the whole check.
    options.timeout = 1s;
    options.deadline = 3s;
    const qint64 memory_before = peak_memory();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options)), Kind::None);
    // 6000 ms is twice the 3 s deadline, which leaves room for slow machines.
    EXPECT_LT(clock.elapsed(), 6000);
    // A peak is only ever raised, so this bounds what the check held beyond any earlier peak:
    // without limits each of these floods reaches hundreds of megabytes within the deadline.
    EXPECT_LT(peak_memory() - memory_before, 50 * 1024 * 1024);
  }
}

TEST_F(UpdaterClient, PlainHttpServiceAddressIsNeverAsked) {
  QTcpServer plain;
  ASSERT_TRUE(plain.listen(QHostAddress::LocalHost));
  // This server only supplies options; the base URL below points at the plain listener instead.
  TestHttpsServer unused(certificates_->server_config("server"),
                         [](const ReceivedRequest&) { return QByteArray(); });
  UpdateCheckOptions options = options_for(unused);
  options.base_url = QStringLiteral("http://127.0.0.1:%1").arg(plain.serverPort());
  EXPECT_EQ(kind_of(check_for_update("tracknook", "1.1.0", options)), Kind::None);
  // No pending connection means an http service address is refused before connecting.
  EXPECT_FALSE(plain.hasPendingConnections());
}

// ---- Worker ------------------------------------------------------------------------------------

TEST_F(UpdaterClient, WorkerEmitsOnceThroughTheEventLoop) {
  TestHttpsServer server(certificates_->server_config("server"), [](const ReceivedRequest&) {
    return http_answer(200, "application/json", json(valid_release()));
  });
  const struct {
    const char* current_version;
    bool update_available;
  } cases[] = {{"1.1.0", true}, {"1.2.0", false}, {"v2.0.0", false}};

  for (const auto& c : cases) {
    SCOPED_TRACE(c.current_version);
    QObject receiver;
    // The worker is given the receiver, and the result is to be delivered in the receiver's
    // thread, which is the test thread.
    UpdateWorker worker("tracknook", c.current_version, &receiver, options_for(server));
    QList<UpdateResult> results;
    Qt::HANDLE receiving_thread = nullptr;
    // The receiver is the context object, so the lambda runs in the receiver's thread and records
    // which thread that was.
    QObject::connect(&worker, &UpdateWorker::update_checked, &receiver,
                     [&](const UpdateResult& result) {
                       results.append(result);
                       receiving_thread = QThread::currentThreadId();
                     });
    QEventLoop loop;
    // Both the result and this quit arrive as posted events in the test thread, so a result
    // emitted before the thread finishes is handled before the loop stops.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker.start();
    loop.exec();

    // Exactly one emission per worker, even though the loop kept running until the thread
    // finished.
    ASSERT_EQ(results.size(), 1);
    // The slot ran in the test's thread, not in the worker's.
    EXPECT_EQ(receiving_thread, QThread::currentThreadId());
    const UpdateInfo* info = std::get_if<UpdateInfo>(&results[0]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->update_available(), c.update_available);
  }
}

TEST_F(UpdaterClient, WorkerReportsNoneWhenTheServiceIsUnreachable) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // Listening and then closing yields a port that nothing listens on at that moment, so the
  // connection is refused.
  const quint16 port = closed.serverPort();
  closed.close();
  UpdateCheckOptions options;
  // Apart from the fields set here, the options keep their defaults. The first supported
  // architecture lets the check get as far as connecting.
  options.architecture = SUPPORTED_ARCHITECTURES.first();
  options.base_url = QStringLiteral("https://127.0.0.1:%1").arg(port);
  options.timeout = 1s;

  // With no receiver, the result is delivered to the worker's own context instead.
  UpdateWorker worker("tracknook", "1.1.0", nullptr, options);
  QList<UpdateResult> results;
  // The worker object lives in the thread that created it, so this lambda also runs in the test
  // thread.
  QObject::connect(&worker, &UpdateWorker::update_checked, &worker,
                   [&](const UpdateResult& r) { results.append(r); });
  QEventLoop loop;
  QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker.start();
  loop.exec();
  ASSERT_EQ(results.size(), 1);
  // A refused connection still produces exactly one result, and that result is None.
  EXPECT_EQ(kind_of(results[0]), Kind::None);
}

}  // namespace
}  // namespace tracknook
