// Contract: a PreviewStream is created and used by one thread (the window's); it never blocks:
// pump() reads only what the pipe already holds. It starts one analysis process on demand,
// contained like the analysis's, keeps it for the next file, and stop() (also run on destruction)
// ends it.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "audio/analysis_process_platform.h"

namespace tracknook {

class PreviewStream {
 public:
  enum class Status { idle, waiting, streaming, ended, failed };

  // program: the executable started as the analysis process; empty means this program itself.
  // stall_limit: how long an unfinished stream may send nothing while its audio is wanted
  // before its process is ended.
  explicit PreviewStream(QString program = {},
                         std::chrono::milliseconds stall_limit = std::chrono::seconds(10));
  ~PreviewStream();
  PreviewStream(const PreviewStream&) = delete;
  PreviewStream& operator=(const PreviewStream&) = delete;

  // Starts the process now, if none runs, so that the first start() does not wait for it (the
  // spawn itself returns at once). Throws std::runtime_error when it cannot be started.
  void prepare();
  // Asks for the file's audio from start_seconds on, as 16-bit stereo at `rate`; replaces the
  // stream before it, whose remaining audio is dropped. Throws std::runtime_error when the
  // process cannot be started.
  void start(const QString& path, double start_seconds, int rate);
  // Ends the current stream; its remaining audio is dropped. The process stays for the next.
  void cancel();
  // Reads what the pipe holds without waiting, while less than `wanted` bytes of audio are
  // buffered, and returns the current stream's status.
  Status pump(qsizetype wanted);
  // Takes up to max_bytes (whole frames) of the buffered audio.
  QByteArray take(qsizetype max_bytes);
  qsizetype buffered() const { return _pcm.size(); }
  Status status() const { return _status; }
  // The file's stated duration once the stream has begun; 0 when unknown.
  double duration_seconds() const { return _duration; }
  // Why the stream failed.
  QString error() const { return _error; }
  // Waits up to `timeout` for the pipe to have something to read (for callers that may block,
  // such as the benchmark); returns at once without a process.
  void wait(std::chrono::milliseconds timeout) const;
  // Ends the process and drops everything; harmless at any time.
  void stop();
  std::optional<std::int64_t> process_id() const;

 private:
  void _fail(const QString& error);
  void _handle(const QByteArray& payload);

  std::optional<ChildProcess> _process;
  PipeEnd _command_pipe;
  PipeEnd _result_pipe;
  QByteArray _received;  // bytes of frames not yet whole
  QByteArray _pcm;       // audio of the current stream, not yet taken
  int _outstanding = 0;  // requests whose terminator has not arrived
  int _superseded = 0;   // of those, how many come before the current one (their audio is dropped)
  Status _status = Status::idle;
  double _duration = 0;
  QString _error;
  std::chrono::steady_clock::time_point _last_progress;
  const QString _program;
  const std::chrono::milliseconds _stall_limit;
};

}  // namespace tracknook
