// The HTTP answer reader: framing, interim answers, malformed input and every limit, each fed
// whole and one byte at a time.
#include "core/updater/http_answer_parser.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

using State = HttpAnswerParser::State;

// What a read leaves behind; status and body are compared only when the expected state is not
// Failed.
struct Outcome {
  State state;
  int status;
  QByteArray body;
};

// Feeding one byte per call checks that the parser carries partial lines, lengths and chunk sizes
// across feeds; finish() tells it the connection closed, which ends a read-to-close body and turns
// an answer that was cut short into Failed.
Outcome read_answer(const QByteArray& bytes, bool closed, bool byte_at_a_time,
                    HttpAnswerLimits limits) {
  HttpAnswerParser parser(limits);
  if (byte_at_a_time) {
    for (qsizetype i = 0; i < bytes.size(); ++i)
      parser.feed(QByteArrayView(bytes).sliced(i, 1));
  } else {
    parser.feed(bytes);
  }
  if (closed) parser.finish();
  return {parser.state(), parser.status(), parser.body()};
}

TEST(HttpAnswerParser, ReadsEachFramingAndRefusesWhatIsMalformedOrTooLarge) {
  // Small limits keep the limit cases short: a body of 16 bytes passes and one of 17 fails, and
  // the head is capped at 200 bytes.
  const HttpAnswerLimits small{.max_head_bytes = 200, .max_body_bytes = 16};
  // Each case gives its expected state; status and body default to 0 and empty for the cases that
  // do not check them.
  const struct {
    const char* name;
    QByteArray bytes;
    bool closed;  // the connection ended after the bytes
    State state;
    int status = 0;
    QByteArray body = {};
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello+extra", false, State::Done, 200,
       "hello"},
      {"no reason, bare line feeds", "HTTP/1.0 404\nContent-Length: 2\n\n{}", false, State::Done,
       404, "{}"},
      {"chunks with extension and trailer",
       "HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n5;x=y\r\nhello\r\n"
       "1\r\n!\r\n0\r\nTrailer: t\r\n\r\n",
       false, State::Done, 200, "hello!"},
      {"body to the end", "HTTP/1.1 200 OK\r\n\r\nuntil closed", true, State::Done, 200,
       "until closed"},
      {"body to the end, still open", "HTTP/1.1 200 OK\r\n\r\nuntil", false, State::Reading, 200,
       "until"},
      {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\n", false, State::Done, 204},
      {"interim answers first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Hints\r\nLink: x\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       false, State::Done, 200},
      {"body at the limit", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdef", true, State::Done, 200,
       "0123456789abcdef"},
      // Cut short.
      {"length cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true, State::Failed},
      {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
       true, State::Failed},
      {"head cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", true, State::Failed},
      {"nothing", "", true, State::Failed},
      // Malformed.
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed},
      {"HTTP/2 text", "HTTP/2 200\r\n\r\n", false, State::Failed},
      {"status of two digits", "HTTP/1.1 20 OK\r\n\r\n", false, State::Failed},
      {"status 600", "HTTP/1.1 600 OK\r\n\r\n", false, State::Failed},
      {"status with a sign", "HTTP/1.1 +20 OK\r\n\r\n", false, State::Failed},
      {"switching protocols", "HTTP/1.1 101 Switching\r\n\r\n", false, State::Failed},
      {"header without colon", "HTTP/1.1 200 OK\r\nBroken\r\n\r\n", false, State::Failed},
      {"space in a header name", "HTTP/1.1 200 OK\r\nContent Length: 1\r\n\r\n", false,
       State::Failed},
      {"folded header", "HTTP/1.1 200 OK\r\nA: b\r\n c\r\n\r\n", false, State::Failed},
      {"length and chunks",
       "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n", false,
       State::Failed},
      {"compressed chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false,
       State::Failed},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", false,
       State::Failed},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Failed},
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
       State::Failed},
      {"chunk without its line break",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n", false, State::Failed},
      // Limits.
      {"length over the limit", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", false,
       State::Failed},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", false,
       State::Failed},
      {"body to the end over the limit", "HTTP/1.1 200 OK\r\n\r\n0123456789abcdefg", false,
       State::Failed},
      {"chunk over the limit", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", false,
       State::Failed},
      {"chunks adding up over the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\n012345678\r\n9\r\n", false,
       State::Failed},
      {"head over the limit", "HTTP/1.1 200 OK\r\nX: " + QByteArray(200, 'a'), false,
       State::Failed},
      {"endless chunk framing",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(200, '0'), false,
       State::Failed},
  };
  // Bytes past Content-Length are ignored; bare line feeds and a missing reason phrase are
  // accepted; 1xx answers are skipped until a final one, except 101, which fails. Hex chunk size
  // 11 is 17 bytes, over 16, and two chunks of 9 fail at the second size line, 18 in total; a
  // length too large for any integer must fail rather than wrap.
  for (const auto& c : cases) {
    for (const bool byte_at_a_time : {false, true}) {
      // Labels every failure with the case name and the feeding mode.
      SCOPED_TRACE(std::string(c.name) + (byte_at_a_time ? ", byte at a time" : ""));
      const Outcome outcome = read_answer(c.bytes, c.closed, byte_at_a_time, small);
      // Compared as int so a mismatch prints as numbers.
      EXPECT_EQ(static_cast<int>(outcome.state), static_cast<int>(c.state));
      if (c.state != State::Failed) {
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.body, c.body);
      }
    }
  }
}

TEST(HttpAnswerParser, RepeatedOrAbsentHeadersReadAsNone) {
  // A default-constructed parser, so its default limits apply. Header names match regardless of
  // case, values lose surrounding spaces, and a name given twice in any case reads as nullopt, the
  // same as an absent one.
  HttpAnswerParser parser;
  parser.feed(
      "HTTP/1.1 200 OK\r\ncontent-type:  application/json \r\nX-Two: 1\r\nx-two: 2\r\n"
      "Content-Length: 0\r\n\r\n");
  ASSERT_EQ(parser.state(), State::Done);
  EXPECT_EQ(parser.header("Content-Type"), QByteArray("application/json"));
  EXPECT_EQ(parser.header("X-Two"), std::nullopt);
  EXPECT_EQ(parser.header("Location"), std::nullopt);
}

}  // namespace
}  // namespace tracknook
