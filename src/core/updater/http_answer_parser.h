// Reads one HTTP/1.x answer as its bytes arrive, within fixed limits; no network here.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <utility>

namespace tracknook {

// How much of an answer is read at most. Whatever a server sends, the parser holds no more than
// `max_head_bytes` of status line, headers and chunk framing plus `max_body_bytes` of body.
struct HttpAnswerLimits {
  qint64 max_head_bytes = 64 * 1024;
  qint64 max_body_bytes = qint64(1) << 20;
};

// An incremental reader of one answer to a GET: the status line, the headers, and the body framed
// by Content-Length, chunked transfer coding, or the end of the connection. Interim 1xx answers
// are skipped. Anything malformed or over a limit fails the whole answer.
class HttpAnswerParser {
 public:
  enum class State { Reading, Done, Failed };

  explicit HttpAnswerParser(HttpAnswerLimits limits = {});

  // Takes the next bytes; bytes after a complete answer are ignored.
  State feed(QByteArrayView data);
  // The connection ended: completes a body that runs to the end, fails anything else unfinished.
  State finish();

  State state() const { return state_; }
  int status() const { return status_; }
  // The trimmed value of the header `name` (case ignored); none when it is absent or repeated.
  std::optional<QByteArray> header(QByteArrayView name) const;
  const QByteArray& body() const { return body_; }

 private:
  enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

  // One complete line of the head, chunk framing or trailer, without its line break.
  void _line(QByteArrayView line);
  void _head_line(QByteArrayView line);
  void _end_of_head();
  void _append_body(QByteArrayView data);
  void _fail() { state_ = State::Failed; }

  HttpAnswerLimits limits_;
  State state_ = State::Reading;
  Part part_ = Part::Head;
  QByteArray line_;
  qint64 head_bytes_ = 0;
  int status_ = 0;
  QList<std::pair<QByteArray, QByteArray>> headers_;
  // Body bytes still expected for Content-Length or the current chunk; -1: until the end.
  qint64 remaining_ = -1;
  QByteArray body_;
};

}  // namespace tracknook
