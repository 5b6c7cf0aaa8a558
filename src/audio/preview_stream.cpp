/*
 * Runs one listening stream at a time through a child analysis process. start() sends a request on
 * the command pipe; pump() polls the result pipe, cuts the bytes into frames and passes each to
 * _handle(), which moves the status on and appends audio to _pcm for take(). The counters
 * _outstanding and _superseded are shared by start(), cancel(), _handle() and stop(). They track
 * how many requests still await their terminator, and how many of those belong to replaced streams
 * whose frames are dropped. stop() clears the counters and buffers and shuts the child down, and
 * the next start() spawns a fresh one through prepare().
 */
#include "audio/preview_stream.h"

#include <utility>

#include "audio/analysis_process.h"
#include "audio/preview_messages.h"

namespace tracknook {
namespace {

bool write_bytes(const PipeEnd& pipe, const QByteArray& bytes) {
  return _write_all(pipe, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

const QString PROCESS_ENDED = QStringLiteral("the audio process ended unexpectedly");

}  // namespace

PreviewStream::PreviewStream(QString program, std::chrono::milliseconds stall_limit)
    : _program(std::move(program)), _stall_limit(stall_limit) {}

PreviewStream::~PreviewStream() {
  stop();
}

std::optional<std::int64_t> PreviewStream::process_id() const {
  if (!_process) return std::nullopt;
  return _process->id();
}

void PreviewStream::prepare() {
  // A live child is kept. A dead one is first cleared by stop(), so its pipes and counters do not
  // carry over.
  if (_process && _process->is_alive()) return;
  stop();
  SpawnedAnalysisProcess spawned =
      _spawn_analysis_process(_program.isEmpty() ? _own_executable() : _program);
  _process.emplace(std::move(spawned.process));
  _command_pipe = std::move(spawned.command_pipe);
  _result_pipe = std::move(spawned.result_pipe);
}

void PreviewStream::start(const QString& path, double start_seconds, int rate) {
  prepare();
  _pcm.clear();
  _duration = 0;
  _error.clear();
  // The child ends every earlier stream as soon as it sees this request waiting.
  _superseded = _outstanding;
  _last_progress = std::chrono::steady_clock::now();
  if (!write_bytes(_command_pipe, _encode_stream_request({path, start_seconds, rate}))) {
    stop();
    _fail(PROCESS_ENDED);
    return;
  }
  // The request is counted only after a successful write, so a failed send is never waited for.
  ++_outstanding;
  _status = Status::waiting;
}

void PreviewStream::cancel() {
  _pcm.clear();
  // Audio is dropped even when nothing is streaming, while an ended or failed status stays
  // readable.
  if (_status != Status::waiting && _status != Status::streaming) return;
  _status = Status::idle;
  // Every request sent so far now counts as replaced; its frames, up to its terminator, are
  // discarded.
  _superseded = _outstanding;
  if (!write_bytes(_command_pipe, _encode_cancel())) stop();
}

void PreviewStream::_fail(const QString& error) {
  _status = Status::failed;
  _error = error;
}

void PreviewStream::_handle(const QByteArray& payload) {
  const StreamReply reply = _decode_stream_reply(payload);
  const bool terminator =
      reply.kind == StreamReply::Kind::end || reply.kind == StreamReply::Kind::error;
  // A terminator lowers _outstanding whichever request it belongs to, and before the superseded
  // check, so the count stays in step with the replies, which come in request order.
  if (terminator) --_outstanding;
  // While earlier requests are unfinished, this frame is theirs: only their terminators matter,
  // counting _superseded down to 0.
  if (_superseded > 0) {
    if (terminator) --_superseded;
    return;
  }
  if (_status != Status::waiting && _status != Status::streaming) return;
  switch (reply.kind) {
    case StreamReply::Kind::header:
      _duration = reply.duration_seconds;
      _status = Status::streaming;
      break;
    case StreamReply::Kind::pcm:
      _pcm += reply.pcm;
      _status = Status::streaming;
      break;
    case StreamReply::Kind::end:
      _status = Status::ended;
      break;
    case StreamReply::Kind::error:
      _fail(reply.error);
      break;
    case StreamReply::Kind::invalid:
      // The stream cannot be followed past a message it does not know.
      stop();
      _fail(QStringLiteral("the audio process sent an unreadable reply"));
      break;
  }
}

PreviewStream::Status PreviewStream::pump(qsizetype wanted) {
  const auto now = std::chrono::steady_clock::now();
  // Reading goes on while earlier streams' leftovers are in the way, so that they never hold up
  // the current one; the current one is read only while its audio is wanted.
  while (_process && _outstanding > 0 && (_superseded > 0 || _pcm.size() < wanted)) {
    // A zero timeout makes this a poll, so pump() never blocks.
    const PipeWait wait = _wait_readable(_result_pipe, std::chrono::milliseconds(0));
    if (wait == PipeWait::timed_out) break;
    char chunk[64 * 1024];
    const std::ptrdiff_t count =
        wait == PipeWait::readable ? _read_some(_result_pipe, chunk, sizeof chunk) : -1;
    if (count <= 0) {
      // This is taken before stop() clears the counters. The child's end is reported as a failure
      // only when the current stream still awaited its terminator.
      const bool current = _superseded == 0 && _outstanding > 0;
      stop();
      if (current) _fail(PROCESS_ENDED);
      return _status;
    }
    _received.append(chunk, count);
    // Progress means bytes arriving; the stall check below measures from here.
    _last_progress = now;
    QByteArray payload;
    for (;;) {
      const FrameStatus taken = _take_frame(_received, payload);
      if (taken == FrameStatus::incomplete) break;
      if (taken == FrameStatus::oversized) {
        stop();
        _fail(QStringLiteral("the audio process sent an unreadable reply"));
        return _status;
      }
      _handle(payload);
      // _handle() may have called stop(), which emptied _received, so the loop must not go on.
      if (!_process) return _status;
    }
  }
  const bool starving =
      (_status == Status::waiting || _status == Status::streaming) && _pcm.size() < wanted;
  // For example, with the default 10 s limit, a stream that wants more audio and has received
  // nothing for over 10 s is ended. The child is killed first, since it has stopped answering.
  if (starving && _process && now - _last_progress > _stall_limit) {
    _process->kill_and_reap();
    stop();
    _fail(QStringLiteral("the audio process stopped answering"));
  }
  return _status;
}

QByteArray PreviewStream::take(qsizetype max_bytes) {
  // The limit is rounded down to whole 4-byte frames: max_bytes 10 allows 8, and with 6 bytes
  // buffered, 6 are taken. _pcm holds only whole frames, since partial PCM chunks decode as
  // invalid.
  const qsizetype count = std::min(_pcm.size(), max_bytes - max_bytes % PCM_FRAME_BYTES);
  QByteArray out = _pcm.first(count);
  _pcm.remove(0, count);
  return out;
}

void PreviewStream::wait(std::chrono::milliseconds timeout) const {
  if (_process) _wait_readable(_result_pipe, timeout);
}

void PreviewStream::stop() {
  // Members are moved into locals first, so the object holds no process or pipes from here on, and
  // the shutdown below works on the locals.
  std::optional<ChildProcess> process = std::exchange(_process, std::nullopt);
  PipeEnd command_pipe = std::move(_command_pipe);
  PipeEnd result_pipe = std::move(_result_pipe);
  _received.clear();
  _outstanding = _superseded = 0;
  // Ended and failed stay as they are, so callers still see how the stream finished.
  if (_status == Status::waiting || _status == Status::streaming) _status = Status::idle;
  // The child may be blocked writing audio: closing the result pipe first lets that write fail,
  // so the child sees its stop at once.
  result_pipe.close();
  if (command_pipe.is_open()) {
    if (process && process->is_alive()) write_bytes(command_pipe, _encode_stop());
    command_pipe.close();
  }
  // Shutdown escalates: wait STOP_WAIT for an exit, then terminate and wait again, then kill.
  if (process && !process->wait_for(IsolatedAudioAnalyzer::STOP_WAIT)) {
    process->terminate();
    if (!process->wait_for(IsolatedAudioAnalyzer::STOP_WAIT)) process->kill_and_reap();
  }
}

}  // namespace tracknook
