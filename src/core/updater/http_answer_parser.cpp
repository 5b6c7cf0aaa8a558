/*
 * Parses one HTTP/1.x answer incrementally. In the head, chunk-size, chunk-end and trailer parts,
 * feed splits incoming bytes into lines and hands each to _line; in Body or ChunkData it copies
 * raw bytes into the body. _end_of_head moves part_ from Head into Body or into the cycle
 * ChunkSize, ChunkData, ChunkEnd, which leaves for Trailer at a zero-sized chunk. Any failure sets
 * Failed, after which feed and finish change nothing. head_bytes_ counts every line byte read,
 * across interim answers and chunk framing, against one limit.
 */
#include "core/updater/http_answer_parser.h"

#include <algorithm>
#include <limits>

namespace tracknook {

namespace {

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// A run of digits in `base` (10 or 16); none when empty, holding anything else, or too large.
std::optional<qint64> parse_number(QByteArrayView text, int base) {
  if (text.isEmpty()) return std::nullopt;
  qint64 result = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    // Checks before multiplying, so that result * base + digit stays at or below the maximum;
    // "8000000000000000" in base 16 therefore returns none instead of wrapping.
    if (result > (std::numeric_limits<qint64>::max() - digit) / base) return std::nullopt;
    result = result * base + digit;
  }
  return result;
}

}  // namespace

HttpAnswerParser::HttpAnswerParser(HttpAnswerLimits limits) : limits_(limits) {}

std::optional<QByteArray> HttpAnswerParser::header(QByteArrayView name) const {
  std::optional<QByteArray> found;
  for (const auto& [key, value] : headers_) {
    if (key.compare(name, Qt::CaseInsensitive) != 0) continue;
    // A header that appears twice yields none, so a caller is never handed one of two conflicting
    // values.
    if (found) return std::nullopt;
    found = value;
  }
  return found;
}

HttpAnswerParser::State HttpAnswerParser::feed(QByteArrayView data) {
  while (state_ == State::Reading && !data.isEmpty()) {
    if (part_ == Part::Body || part_ == Part::ChunkData) {
      // A remaining_ of -1 takes everything offered; otherwise it takes at most what the body or
      // chunk still expects, and the rest of the data loops on as framing.
      const qint64 take = remaining_ < 0 ? data.size() : qMin(remaining_, data.size());
      _append_body(data.first(take));
      data = data.sliced(take);
      // Decremented only while counting down, so the -1 of a body that runs to the end of the
      // connection stays -1.
      if (remaining_ > 0) remaining_ -= take;
      if (remaining_ == 0) {
        if (part_ == Part::Body) {
          state_ = State::Done;
        } else {
          part_ = Part::ChunkEnd;
        }
      }
      continue;
    }
    // Line-oriented parts: every byte counts against the head limit.
    const qsizetype end = data.indexOf('\n');
    const QByteArrayView piece = end < 0 ? data : data.first(end);
    // The newline counts too; a line split across feeds is counted piece by piece, so an endless
    // line without a newline still trips the limit as it grows.
    head_bytes_ += piece.size() + (end < 0 ? 0 : 1);
    if (head_bytes_ > limits_.max_head_bytes) {
      _fail();
      break;
    }
    line_.append(piece);
    data = end < 0 ? QByteArrayView() : data.sliced(end + 1);
    // An unfinished line waits in line_ for the next feed.
    if (end < 0) break;
    QByteArrayView line(line_);
    // Accepts both CRLF and a bare LF as the line end.
    if (line.endsWith('\r')) line.chop(1);
    const QByteArray complete = line.toByteArray();
    line_.clear();
    _line(complete);
  }
  return state_;
}

HttpAnswerParser::State HttpAnswerParser::finish() {
  // Done and Failed are final.
  if (state_ != State::Reading) return state_;
  // Only a body without framing may end with the connection; a half-read length-framed or chunked
  // body fails.
  if (part_ == Part::Body && remaining_ < 0) {
    state_ = State::Done;
  } else {
    _fail();
  }
  return state_;
}

void HttpAnswerParser::_line(QByteArrayView line) {
  switch (part_) {
    case Part::Head:
      _head_line(line);
      return;
    case Part::ChunkSize: {
      const qsizetype extension = line.indexOf(';');
      const QByteArrayView digits = (extension < 0 ? line : line.first(extension)).trimmed();
      const std::optional<qint64> size = parse_number(digits, 16);
      // The size is checked against what the body may still hold, so an oversized chunk fails
      // before any of its bytes arrive: with 1 MiB allowed and 10 bytes left, a size of "b" (11)
      // fails.
      if (!size || *size > limits_.max_body_bytes - body_.size()) return _fail();
      remaining_ = *size;
      part_ = *size == 0 ? Part::Trailer : Part::ChunkData;
      return;
    }
    case Part::ChunkEnd:
      // Each chunk's data must be followed by an empty line.
      if (!line.isEmpty()) return _fail();
      part_ = Part::ChunkSize;
      return;
    case Part::Trailer:
      // Trailer fields are read and dropped; the empty line ends the answer.
      if (line.isEmpty()) state_ = State::Done;
      return;
    case Part::Body:
    case Part::ChunkData:
      return;
  }
}

void HttpAnswerParser::_head_line(QByteArrayView line) {
  if (status_ == 0) {
    // "HTTP/1.1 200 OK": a version of HTTP/1, three digits, then an optional reason.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || (line[7] != '0' && line[7] != '1') ||
        line[8] != ' ' || (line.size() > 12 && line[12] != ' ')) {
      return _fail();
    }
    const std::optional<qint64> status = parse_number(line.sliced(9, 3), 10);
    if (!status || *status < 100 || *status > 599) return _fail();
    status_ = static_cast<int>(*status);
    return;
  }
  if (line.isEmpty()) return _end_of_head();
  const qsizetype colon = line.indexOf(':');
  // A colon at 0 or no colon at all rejects both an empty name and a line that is no header.
  if (colon <= 0) return _fail();
  const QByteArrayView name = line.first(colon);
  // Only token characters may form the name, so a space before the colon fails.
  for (char c : name) {
    if (!is_token_char(c)) return _fail();
  }
  headers_.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
}

void HttpAnswerParser::_end_of_head() {
  if (status_ >= 100 && status_ < 200) {
    // An interim answer: a switch of protocol is never asked for; the others precede the real one.
    if (status_ == 101) return _fail();
    // Resetting status_ makes the next line be read as a new status line; head_bytes_ is not
    // reset, so interim answers share the head limit.
    status_ = 0;
    headers_.clear();
    return;
  }
  const auto present = [this](QByteArrayView name) {
    return std::any_of(headers_.begin(), headers_.end(), [name](const auto& h) {
      return h.first.compare(name, Qt::CaseInsensitive) == 0;
    });
  };
  const bool has_length = present("Content-Length");
  const bool has_coding = present("Transfer-Encoding");
  // 204 and 304 carry no body, whatever their headers say.
  if (status_ == 204 || status_ == 304) {
    state_ = State::Done;
    return;
  }
  if (has_coding) {
    // Only plain chunking is asked for; both framings at once is how answers get smuggled.
    const std::optional<QByteArray> coding = header("Transfer-Encoding");
    if (has_length || !coding || coding->compare("chunked", Qt::CaseInsensitive) != 0) {
      return _fail();
    }
    part_ = Part::ChunkSize;
    return;
  }
  if (has_length) {
    const std::optional<QByteArray> length = header("Content-Length");
    // Only a plain run of digits is accepted; a sign, inner spaces, a list of values or a repeated
    // header gives none and fails.
    const std::optional<qint64> size = length ? parse_number(*length, 10) : std::nullopt;
    if (!size || *size > limits_.max_body_bytes) return _fail();
    remaining_ = *size;
    part_ = Part::Body;
    // Without this, an answer whose connection ends right after its head would fail in finish,
    // which completes only a body read to the end.
    if (remaining_ == 0) state_ = State::Done;
    return;
  }
  // Neither header is present: the body runs until the connection ends and finish completes it.
  remaining_ = -1;
  part_ = Part::Body;
}

void HttpAnswerParser::_append_body(QByteArrayView data) {
  // This is the only bound on a body read to the connection's end, which no size check has limited
  // beforehand.
  if (body_.size() + data.size() > limits_.max_body_bytes) return _fail();
  body_.append(data);
}

}  // namespace tracknook
