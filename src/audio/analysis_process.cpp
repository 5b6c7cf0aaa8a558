#include "audio/analysis_process.h"

#include <QStringDecoder>
#include <array>
#include <thread>
#include <utility>

#include "audio/preview_messages.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

constexpr char REQUEST_TAG = 'P';
constexpr char STOP_TAG = 'S';
constexpr char REPLY_TAG = 'R';
constexpr char PROJECT_REQUEST_TAG = 'F';
constexpr char STATED_REPLY_TAG = 'V';
constexpr char CONTENTS_REQUEST_TAG = 'C';
constexpr char CONTENTS_REPLY_TAG = 'N';
constexpr qsizetype LENGTH_SIZE = 4;

void append_length(QByteArray& out, std::uint32_t length) {
  for (int shift = 0; shift < 32; shift += 8)
    out.append(static_cast<char>((length >> shift) & 0xFF));
}

std::uint32_t read_length(const char* bytes) {
  std::uint32_t length = 0;
  for (int i = 0; i < LENGTH_SIZE; ++i)
    length |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return length;
}

void append_text(QByteArray& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  append_length(out, static_cast<std::uint32_t>(utf8.size()));
  out += utf8;
}

// Reads one text of a reply at `pos`, strictly as UTF-8; moves `pos` past it.
std::optional<QString> take_text(const QByteArray& payload, qsizetype& pos) {
  if (payload.size() - pos < LENGTH_SIZE) return std::nullopt;
  const std::uint32_t length = read_length(payload.constData() + pos);
  pos += LENGTH_SIZE;
  if (length > static_cast<std::uint64_t>(payload.size() - pos)) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(QByteArrayView(payload.constData() + pos, length));
  if (decoder.hasError()) return std::nullopt;
  pos += length;
  return text;
}

// Blocks until `size` bytes have been read; false at the end of the stream or on an error.
bool read_exact(const PipeEnd& pipe, char* buffer, std::size_t size) {
  while (size > 0) {
    const std::ptrdiff_t count = _read_some(pipe, buffer, size);
    if (count <= 0) return false;
    buffer += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

// The next whole request payload; none at the end of the stream, on an error or a bad frame.
std::optional<QByteArray> read_frame(const PipeEnd& pipe) {
  char header[LENGTH_SIZE];
  if (!read_exact(pipe, header, LENGTH_SIZE)) return std::nullopt;
  const std::uint32_t length = read_length(header);
  if (length > MAX_FRAME_SIZE) return std::nullopt;
  QByteArray payload(static_cast<qsizetype>(length), Qt::Uninitialized);
  if (!read_exact(pipe, payload.data(), length)) return std::nullopt;
  return payload;
}

// A reply payload: the tag, then its texts.
QByteArray texts_frame(char tag, std::initializer_list<QString> texts) {
  QByteArray payload(1, tag);
  for (const QString& text : texts)
    append_text(payload, text);
  return _frame(payload);
}

// The N texts of a reply payload with this tag and nothing after them; none otherwise.
template <std::size_t N>
std::optional<std::array<QString, N>> take_texts(const QByteArray& payload, char tag) {
  if (payload.isEmpty() || payload.front() != tag) return std::nullopt;
  qsizetype pos = 1;
  std::array<QString, N> texts;
  for (QString& text : texts) {
    std::optional<QString> taken = take_text(payload, pos);
    if (!taken) return std::nullopt;
    text = *std::move(taken);
  }
  if (pos != payload.size()) return std::nullopt;
  return texts;
}

// The path of a request payload with this tag; none for another tag.
std::optional<QString> tagged_path(const QByteArray& payload, char tag) {
  if (payload.isEmpty() || payload.front() != tag) return std::nullopt;
  return QString::fromUtf8(payload.constData() + 1, payload.size() - 1);
}

bool write_bytes(const PipeEnd& pipe, const QByteArray& bytes) {
  return _write_all(pipe, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

QByteArray _frame(const QByteArray& payload) {
  QByteArray out;
  out.reserve(LENGTH_SIZE + payload.size());
  append_length(out, static_cast<std::uint32_t>(payload.size()));
  return out + payload;
}

QByteArray _encode_request(const QString& path) {
  return _frame(QByteArray(1, REQUEST_TAG) + path.toUtf8());
}

QByteArray _encode_stop() {
  return _frame(QByteArray(1, STOP_TAG));
}

QByteArray _encode_reply(const AnalysisResult& result) {
  return texts_frame(REPLY_TAG, {result.bpm, result.key, result.error});
}

QByteArray _encode_project_request(const QString& project_path) {
  return _frame(QByteArray(1, PROJECT_REQUEST_TAG) + project_path.toUtf8());
}

QByteArray _encode_stated_reply(const StatedValues& values) {
  return texts_frame(STATED_REPLY_TAG,
                     {values.bpm.value_or(QString()), values.key.value_or(QString())});
}

std::optional<QString> _decode_project_request(const QByteArray& payload) {
  return tagged_path(payload, PROJECT_REQUEST_TAG);
}

std::optional<StatedValues> _decode_stated_reply(const QByteArray& payload) {
  auto texts = take_texts<2>(payload, STATED_REPLY_TAG);
  if (!texts) return std::nullopt;
  auto& [bpm, key] = *texts;
  StatedValues values;
  if (!bpm.isEmpty()) values.bpm = std::move(bpm);
  if (!key.isEmpty()) values.key = std::move(key);
  return values;
}

QByteArray _encode_contents_request(const QString& project_path) {
  return _frame(QByteArray(1, CONTENTS_REQUEST_TAG) + project_path.toUtf8());
}

QByteArray _encode_contents_reply(const ProjectContents& contents) {
  QByteArray payload = QByteArray(1, CONTENTS_REPLY_TAG) + encode_contents(contents);
  if (payload.size() <= qsizetype(MAX_FRAME_SIZE)) return _frame(payload);
  // Lists too long for one frame lose their tail, halving until they fit.
  ProjectContents cut = contents;
  cut.truncated = true;
  while (payload.size() > qsizetype(MAX_FRAME_SIZE)) {
    if (cut.samples.size() > cut.plugins.size() || cut.plugins.empty())
      cut.samples.resize(cut.samples.size() / 2);
    else
      cut.plugins.resize(cut.plugins.size() / 2);
    if (cut.samples.empty() && cut.plugins.empty()) {
      cut.title.clear();
      cut.notes.clear();
    }
    payload = QByteArray(1, CONTENTS_REPLY_TAG) + encode_contents(cut);
  }
  return _frame(payload);
}

std::optional<QString> _decode_contents_request(const QByteArray& payload) {
  return tagged_path(payload, CONTENTS_REQUEST_TAG);
}

std::optional<ProjectContents> _decode_contents_reply(const QByteArray& payload) {
  if (payload.isEmpty() || payload.front() != CONTENTS_REPLY_TAG) return std::nullopt;
  return decode_contents(QByteArrayView(payload).sliced(1));
}

std::optional<QString> _decode_request(const QByteArray& payload) {
  return tagged_path(payload, REQUEST_TAG);
}

std::optional<AnalysisResult> _decode_reply(const QByteArray& payload) {
  auto texts = take_texts<3>(payload, REPLY_TAG);
  if (!texts) return std::nullopt;
  auto& [bpm, key, error] = *texts;
  return AnalysisResult{std::move(bpm), std::move(key), std::move(error)};
}

FrameStatus _take_frame(QByteArray& buffer, QByteArray& payload) {
  if (buffer.size() < LENGTH_SIZE) return FrameStatus::incomplete;
  const std::uint32_t length = read_length(buffer.constData());
  if (length > MAX_FRAME_SIZE) return FrameStatus::oversized;
  if (buffer.size() - LENGTH_SIZE < static_cast<qsizetype>(length)) return FrameStatus::incomplete;
  payload = buffer.mid(LENGTH_SIZE, length);
  buffer.remove(0, LENGTH_SIZE + length);
  return FrameStatus::complete;
}

void _analysis_process_main(PipeEnd command_pipe, PipeEnd result_pipe, AnalyzeFunction analyze,
                            ProjectReadFunction read_project, ContentsReadFunction read_contents) {
  // The loop ends at the stop marker, at the end of the command stream, on a request it cannot
  // read, or when the reply cannot be written; the pipe ends close as the parameters go.
  while (const auto payload = read_frame(command_pipe)) {
    if (const auto project = _decode_project_request(*payload)) {
      if (!write_bytes(result_pipe, _encode_stated_reply(read_project(*project)))) break;
      continue;
    }
    if (const auto project = _decode_contents_request(*payload)) {
      _renew_cpu_budget();
      if (!write_bytes(result_pipe, _encode_contents_reply(read_contents(*project)))) break;
      continue;
    }
    if (const auto request = _decode_stream_request(*payload)) {
      _renew_cpu_budget();
      if (!_stream_pcm(*request, command_pipe, result_pipe)) break;
      continue;
    }
    if (const auto audio = _decode_peaks_request(*payload)) {
      _renew_cpu_budget();
      if (!write_bytes(result_pipe, _peaks_reply(*audio))) break;
      continue;
    }
    if (_is_cancel(*payload)) continue;  // the stream it meant has ended already
    const auto path = _decode_request(*payload);
    if (!path) break;
    _renew_cpu_budget();
    if (!write_bytes(result_pipe, _encode_reply(analyze(*path)))) break;
  }
}

IsolatedAudioAnalyzer::IsolatedAudioAnalyzer(QString program, std::chrono::milliseconds deadline)
    : _process_target(std::move(program)), _deadline(deadline) {}

IsolatedAudioAnalyzer::~IsolatedAudioAnalyzer() {
  stop();
}

std::optional<std::int64_t> IsolatedAudioAnalyzer::process_id() const {
  if (!_process) return std::nullopt;
  return _process->id();
}

void IsolatedAudioAnalyzer::_start() {
  SpawnedAnalysisProcess spawned =
      _spawn_analysis_process(_process_target.isEmpty() ? _own_executable() : _process_target);
  _process.emplace(std::move(spawned.process));
  _command_pipe = std::move(spawned.command_pipe);
  _result_pipe = std::move(spawned.result_pipe);
}

std::optional<AnalysisResult> IsolatedAudioAnalyzer::analyze(
    const QString& audio_path, const std::function<bool()>& interrupted) {
  const std::optional<QByteArray> reply =
      _exchange(_encode_request(audio_path), audio_path, interrupted);
  if (!reply) return std::nullopt;
  if (reply->isEmpty())
    return AnalysisResult{ANALYSIS_ERROR, ANALYSIS_ERROR, std::exchange(_failure, QString())};
  // A reply that cannot be read costs this file only; the process stays.
  return _decode_reply(*reply).value_or(
      AnalysisResult{ANALYSIS_ERROR, ANALYSIS_ERROR,
                     QStringLiteral("the analysis process sent an unreadable reply")});
}

std::optional<StatedValues> IsolatedAudioAnalyzer::read_project_file(
    const QString& project_path, const std::function<bool()>& interrupted) {
  const std::optional<QByteArray> reply =
      _exchange(_encode_project_request(project_path), project_path, interrupted);
  if (!reply) return std::nullopt;
  return _decode_stated_reply(*reply).value_or(StatedValues{});
}

std::optional<ProjectContents> IsolatedAudioAnalyzer::read_contents(
    const QString& project_path, const std::function<bool()>& interrupted) {
  send_contents_request(project_path);
  return take_contents(project_path, interrupted);
}

std::optional<PeaksOutcome> IsolatedAudioAnalyzer::compute_peaks(
    const QString& audio_path, const std::function<bool()>& interrupted) {
  const std::optional<QByteArray> reply =
      _exchange(_encode_peaks_request(audio_path), audio_path, interrupted);
  if (!reply) return std::nullopt;
  PeaksOutcome outcome;
  outcome.peaks = _decode_peaks_reply(*reply);
  if (!outcome.peaks) {
    const StreamReply error = _decode_stream_reply(*reply);
    outcome.error = error.kind == StreamReply::Kind::error
                        ? error.error
                        : QStringLiteral("the audio process ended without an answer");
  }
  return outcome;
}

void IsolatedAudioAnalyzer::send_contents_request(const QString& project_path) {
  _request_lost = !_send(_encode_contents_request(project_path));
}

std::optional<ProjectContents> IsolatedAudioAnalyzer::take_contents(
    const QString& project_path, const std::function<bool()>& interrupted) {
  const std::optional<QByteArray> reply =
      std::exchange(_request_lost, false) ? QByteArray() : _await(project_path, interrupted);
  if (!reply) return std::nullopt;
  if (auto contents = _decode_contents_reply(*reply)) return contents;
  ProjectContents failed;
  failed.status = ContentsStatus::failed;
  return failed;
}

std::optional<QByteArray> IsolatedAudioAnalyzer::_exchange(
    const QByteArray& request, const QString& path, const std::function<bool()>& interrupted) {
  if (!_send(request)) return QByteArray();
  return _await(path, interrupted);
}

bool IsolatedAudioAnalyzer::_send(const QByteArray& request) {
  if (!_process || !_process->is_alive()) {
    stop();
    _start();
  }
  if (!write_bytes(_command_pipe, request)) {
    _fail(QStringLiteral("the analysis process could not take the file"));
    return false;
  }
  return true;
}

std::optional<QByteArray> IsolatedAudioAnalyzer::_await(const QString& path,
                                                        const std::function<bool()>& interrupted) {
  // Bytes of the reply read so far: a reply may arrive in pieces, and each wait stays short so
  // that a stop request or the child's death is noticed within about 0.11 seconds.
  QByteArray received;
  const auto deadline = std::chrono::steady_clock::now() + _deadline;
  for (;;) {
    if (interrupted()) {
      stop();
      return std::nullopt;
    }
    const PipeWait wait = _wait_readable(_result_pipe, READ_WAIT);
    if (wait == PipeWait::readable) {
      char chunk[64 * 1024];
      const std::ptrdiff_t count = _read_some(_result_pipe, chunk, sizeof chunk);
      if (count <= 0) return _fail(_report_unexpected_end(path));
      received.append(chunk, count);
      QByteArray payload;
      switch (_take_frame(received, payload)) {
        case FrameStatus::complete:
          return payload;
        case FrameStatus::oversized:
          // No reply of ours is that long, and the stream cannot be followed past it.
          return _fail(QStringLiteral("the analysis process sent an unreadable reply"));
        case FrameStatus::incomplete:
          break;
      }
    } else if (wait == PipeWait::failed) {
      return _fail(_report_unexpected_end(path));
    } else if (!_process->is_alive()) {
      print_status_line(QStringLiteral("[!] Audio analysis process crashed (exit code %1)")
                            .arg(_process->exit_code().value_or(0)));
      return _fail(QStringLiteral("the analysis process ended unexpectedly"));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // A file the decoder never finishes (a FIFO, a stream that loops) would hold the batch for
      // ever. The process is ended at once, as a crash would have ended it.
      const QString seconds = QString::number(_deadline.count() / 1000.0);
      print_status_line(
          QStringLiteral("[!] Audio analysis timed out after %1 s: %2").arg(seconds, path));
      _process->kill_and_reap();
      return _fail(QStringLiteral("the analysis took longer than %1 s").arg(seconds));
    }
    // A reply that is still arriving is read on at once; only an idle pipe is waited on.
    if (wait != PipeWait::readable) std::this_thread::sleep_for(POLL_PAUSE);
  }
}

QString IsolatedAudioAnalyzer::_report_unexpected_end(const QString& path) {
  // The reply stream ends first and the process a moment later; without this line a process
  // that dies on every file of a kind would look like files without values.
  const QString ended = QStringLiteral("the analysis process ended unexpectedly");
  if (!_process || !_process->wait_for(STOP_WAIT)) return ended;
  const int status = _process->exit_code().value_or(0);
  const QString how = status < 0 ? QStringLiteral("signal %1").arg(-status)
                                 : QStringLiteral("exit code %1").arg(status);
  print_status_line(QStringLiteral("[!] Analysis process ended unexpectedly while reading %1: %2")
                        .arg(path, how));
  return QStringLiteral("%1 (%2)").arg(ended, how);
}

QByteArray IsolatedAudioAnalyzer::_fail(const QString& reason) {
  _failure = reason;
  stop();
  return QByteArray();
}

void IsolatedAudioAnalyzer::stop() {
  // Taken all at once, so the owner is in the no-process state whatever happens below.
  std::optional<ChildProcess> process = std::exchange(_process, std::nullopt);
  PipeEnd command_pipe = std::move(_command_pipe);
  PipeEnd result_pipe = std::move(_result_pipe);

  if (command_pipe.is_open()) {
    if (process && process->is_alive()) write_bytes(command_pipe, _encode_stop());
    command_pipe.close();
  }
  if (process && !process->wait_for(STOP_WAIT)) {
    process->terminate();
    // A child that survives the termination request too is killed, so none outlives stop().
    if (!process->wait_for(STOP_WAIT)) process->kill_and_reap();
  }
  result_pipe.close();
}

}  // namespace tracknook
