// Playing one audio file at a time, decoded in the contained analysis process (PreviewStream)
// and written to an AudioOutput. Lives on the GUI thread and never blocks it: a 10 ms timer moves
// what the pipe holds to what the output takes.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "audio/preview_stream.h"
#include "ui/preview/audio_output.h"

class QTimer;

namespace tracknook {

class PreviewPlayer : public QObject {
  Q_OBJECT

 public:
  enum class State { stopped, starting, playing };

  // make_output: a fresh output for each playback (none when the system has no device);
  // program: the executable started as the analysis process (empty: this program), asked when
  // the process starts.
  explicit PreviewPlayer(AudioOutputFactory make_output, std::function<QString()> program = {},
                         QObject* parent = nullptr);
  ~PreviewPlayer() override;

  void set_output_factory(AudioOutputFactory make_output);
  // Starts the decoding process ahead of the first play, so that play() does not wait for it.
  // A failure here is left for play() to report.
  void prepare();
  // Starts playing the file from start_seconds, replacing whatever played.
  void play(const QString& audio_path, double start_seconds = 0);
  // Moves the playing file to `seconds`; nothing when stopped.
  void seek(double seconds);
  void stop();

  State state() const { return _state; }
  QString audio_path() const { return _audio_path; }
  double position_seconds() const;
  // The file's stated duration once known, else 0.
  double duration_seconds() const { return _stream ? _stream->duration_seconds() : 0; }
  // Milliseconds from the last play() to its first audio handed to the output; -1 before that.
  qint64 first_audio_ms() const { return _first_audio_ms; }

 Q_SIGNALS:
  void state_changed(tracknook::PreviewPlayer::State state);
  void position_changed(double seconds);
  // Playback of the file ended by itself (its end was played).
  void finished();
  // Playback could not start or broke off; `error` is the technical reason.
  void failed(const QString& audio_path, const QString& error);
  void first_audio();

 private:
  void _tick();
  void _set_state(State state);
  void _fail(const QString& error);

  AudioOutputFactory _make_output;
  std::unique_ptr<AudioOutput> _output;
  const std::function<QString()> _program;
  std::unique_ptr<PreviewStream> _stream;  // made at the first play
  QTimer* _timer;
  State _state = State::stopped;
  QString _audio_path;
  double _start_seconds = 0;
  qint64 _written = 0;  // bytes handed to the output since play()
  QElapsedTimer _since_play;
  qint64 _first_audio_ms = -1;
};

}  // namespace tracknook
