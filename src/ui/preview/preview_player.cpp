/*
 * Plays one file at a time by having PreviewStream decode it and copying the decoded bytes into an
 * AudioOutput on a 10 ms timer. play() resets the counters, makes a fresh output, starts the
 * stream at that output's rate and then the device, and finishes with one immediate _tick(). Each
 * _tick() pumps the stream, writes whatever fits into the output, and finishes once decoding has
 * ended and the device has played every byte written. Errors from the output or the stream go
 * through _fail(), which stops playback and then emits failed().
 */
#include "ui/preview/preview_player.h"

#include <QTimer>
#include <algorithm>
#include <exception>

#include "audio/preview_messages.h"

namespace tracknook {
namespace {

constexpr int TICK_MS = 10;
// Audio kept ready beside what the output holds: enough to ride out a slow tick.
constexpr qsizetype READ_AHEAD_BYTES = 64 * 1024;

}  // namespace

PreviewPlayer::PreviewPlayer(AudioOutputFactory make_output, std::function<QString()> program,
                             QObject* parent)
    : QObject(parent),
      _make_output(std::move(make_output)),
      _program(std::move(program)),
      _timer(new QTimer(this)) {
  _timer->setTimerType(Qt::PreciseTimer);
  _timer->setInterval(TICK_MS);
  connect(_timer, &QTimer::timeout, this, &PreviewPlayer::_tick);
}

PreviewPlayer::~PreviewPlayer() {
  if (_output) _output->stop();
}

void PreviewPlayer::set_output_factory(AudioOutputFactory make_output) {
  stop();
  _make_output = std::move(make_output);
}

void PreviewPlayer::prepare() {
  try {
    // An exception here is dropped. play() creates the stream if it is still missing and reports
    // whatever start() throws.
    if (!_stream) _stream = std::make_unique<PreviewStream>(_program ? _program() : QString());
    _stream->prepare();
  } catch (const std::exception&) {
  }
}

void PreviewPlayer::play(const QString& audio_path, double start_seconds) {
  if (_output) _output->stop();
  _audio_path = audio_path;
  _start_seconds = std::max(0.0, start_seconds);
  _written = 0;
  _first_audio_ms = -1;
  _since_play.start();
  _output = _make_output ? _make_output() : nullptr;
  if (!_output) {
    _fail(QStringLiteral("there is no audio output device"));
    return;
  }
  try {
    if (!_stream) _stream = std::make_unique<PreviewStream>(_program ? _program() : QString());
    _stream->start(audio_path, _start_seconds, _output->rate());
  } catch (const std::exception& error) {
    _fail(QString::fromUtf8(error.what()));
    return;
  }
  // The device starts while the process decodes.
  if (!_output->start()) {
    _fail(_output->error());
    return;
  }
  _set_state(State::starting);
  _timer->start();
  _tick();
}

void PreviewPlayer::seek(double seconds) {
  if (_state == State::stopped) return;
  const double end = duration_seconds();
  // Seeking restarts decoding from the new time. The target is capped at the known duration, and
  // left as given while the duration is still 0 (unknown).
  play(_audio_path, end > 0 ? std::min(seconds, end) : seconds);
}

void PreviewPlayer::stop() {
  _timer->stop();
  if (_stream) _stream->cancel();
  if (_output) _output->stop();
  _set_state(State::stopped);
}

double PreviewPlayer::position_seconds() const {
  if (_state == State::stopped || !_output) return _start_seconds;
  return _start_seconds + _output->played_usecs() / 1e6;
}

void PreviewPlayer::_set_state(State state) {
  if (state == _state) return;
  _state = state;
  Q_EMIT state_changed(state);
}

void PreviewPlayer::_fail(const QString& error) {
  stop();
  Q_EMIT failed(_audio_path, error);
}

void PreviewPlayer::_tick() {
  if (!_output || !_stream) return;
  const qint64 room = _output->bytes_free();
  // Asks for at least READ_AHEAD_BYTES even when the output has little room. For example, 4096
  // bytes free still pumps 65536.
  const PreviewStream::Status status = _stream->pump(std::max<qsizetype>(room, READ_AHEAD_BYTES));
  if (status == PreviewStream::Status::failed) {
    _fail(_stream->error());
    return;
  }
  // Only what fits into the output is taken; the rest stays buffered in the stream for the next
  // tick.
  if (room > 0 && _stream->buffered() > 0) {
    const QByteArray audio = _stream->take(room);
    const qint64 written = _output->write(audio.constData(), audio.size());
    if (written > 0) {
      _written += written;
      // The first successful write records the startup delay and moves the state from starting to
      // playing.
      if (_first_audio_ms < 0) {
        _first_audio_ms = _since_play.elapsed();
        _set_state(State::playing);
        Q_EMIT first_audio();
      }
    }
  }
  if (status == PreviewStream::Status::ended && _stream->buffered() == 0) {
    // Frames written, times a million, divided by the rate: 48,000 frames at 48,000 Hz gives
    // 1,000,000 µs. max(1, …) keeps a zero rate from dividing by zero.
    const qint64 written_usecs =
        _written / PCM_FRAME_BYTES * 1'000'000 / std::max(1, _output->rate());
    // Playback finishes only when the device has played everything written, not when decoding
    // ends, so the tail is still heard.
    if (_output->played_usecs() >= written_usecs) {
      stop();
      Q_EMIT finished();
      return;
    }
  }
  Q_EMIT position_changed(position_seconds());
}

}  // namespace tracknook
