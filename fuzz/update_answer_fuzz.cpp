// The update service's answer: the raw HTTP bytes, the JSON body, and each value checked alone.
// The first byte picks the mode; the rest is the input.
#include <QJsonValue>

#include "core/updater/http_answer_parser.h"
#include "core/updater/update_validation.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

namespace {

// The one request every mode evaluates against; check compares any accepted release with its
// platform, channel, app id, architecture and allowed download host suffixes.
const UpdateRequest REQUEST{
    .app_id = "tracknook",
    .current_version = "1.1.0",
    .platform_name = "macos",
    .architecture = "arm64",
    .os_version = "15.1",
    .channel = "stable",
    .allowed_download_host_suffixes = {"tracknook.test"},
};

// What any accepted release must satisfy, whatever the answer looked like.
void check(const UpdateResult& result) {
  // Only an accepted release (the UpdateInfo alternative) is checked; any other result passes
  // untouched.
  const UpdateInfo* info = std::get_if<UpdateInfo>(&result);
  if (!info) return;
  require(_version_tuple(QJsonValue(info->latest_version())).has_value(), "latest version");
  require(_version_tuple(QJsonValue(info->minimum_version())).has_value(), "minimum version");
  require(_is_allowed_download_url(QJsonValue(info->download_url()),
                                   REQUEST.allowed_download_host_suffixes),
          "download link");
  require(_parse_timestamp(QJsonValue(info->published_at())).has_value(), "publication time");
  require(info->platform() == REQUEST.platform_name && info->channel() == REQUEST.channel,
          "platform and channel");
  require(info->app_id() == REQUEST.app_id, "edition");
  require(info->architectures().contains(REQUEST.architecture), "architecture");
}

// The answer reaches the parser in slices of `piece` bytes, so its head and body are split at many
// different points across runs.
void raw_answer(const QByteArray& input, int piece) {
  const HttpAnswerLimits limits{.max_head_bytes = 4096, .max_body_bytes = 16384};
  HttpAnswerParser parser(limits);
  for (qsizetype at = 0; at < input.size(); at += piece)
    parser.feed(QByteArrayView(input).sliced(at, qMin<qsizetype>(piece, input.size() - at)));
  // Only a completed answer goes on to evaluation; any other end state stops this mode here.
  if (parser.finish() != HttpAnswerParser::State::Done) return;
  require(parser.body().size() <= limits.max_body_bytes, "body limit");
  require(parser.status() >= 200 && parser.status() <= 599, "final status");
  check(_evaluate_answer(REQUEST, {.status = parser.status(),
                                   .content_type = parser.header("Content-Type").value_or(""),
                                   .body = parser.body()}));
}

void single_values(const QByteArray& input) {
  const QJsonValue text(QString::fromUtf8(input));
  // A version rebuilt from its three digit parts as "a.b.c" must read back as the same tuple.
  if (const auto version = _version_tuple(text)) {
    require(_version_tuple(QJsonValue(QStringLiteral("%1.%2.%3")
                                          .arg((*version)[0].digits(), (*version)[1].digits(),
                                               (*version)[2].digits()))) == version,
            "version round trip");
  }
  // Called only to run the parser on arbitrary input; the result is not checked.
  _os_version_tuple(text);
  if (const auto moment = _parse_timestamp(text)) require(moment->isValid(), "valid moment");
  if (_is_allowed_download_url(text, REQUEST.allowed_download_host_suffixes)) {
    require(text.toString().startsWith(u"https://", Qt::CaseInsensitive), "https link");
  }
  _response_is_json(input);
  _string_tuple(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArray input = fuzz::bytes(data + 1, size - 1);
  // The low two bits pick the mode and, for mode 0, the rest sets the piece size: data[0] = 8
  // gives mode 0 with pieces of 1 + 8 / 4 = 3 bytes, while data[0] = 9 gives mode 1.
  switch (data[0] % 4) {
    case 0:
      raw_answer(input, 1 + data[0] / 4);
      break;
    case 1:
      check(_evaluate_answer(REQUEST,
                             {.status = 200, .content_type = "application/json", .body = input}));
      break;
    case 2:
      // Even with a 404 status, check still requires any accepted release to meet every rule.
      check(_evaluate_answer(REQUEST, {.status = 404, .content_type = "", .body = input}));
      break;
    default:
      single_values(input);
  }
  return 0;
}
