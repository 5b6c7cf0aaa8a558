// The strip below the project table for listening: a play button, the selected project's
// waveform and a short text (the time, or why there is nothing to play). It follows the
// selected project, chooses its audio and finds its waveform in a WaveformWorker, and plays
// through a PreviewPlayer. Switching projects while playing plays the new one.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audio/waveform_worker.h"
#include "ui/preview/audio_output.h"
#include "ui/preview/preview_player.h"
#include "ui/translate_fn.h"

class QLabel;
class QTimer;

namespace tracknook {

class PlayButton;
class WaveformWidget;

class PreviewStrip : public QWidget {
  Q_OBJECT

 public:
  // db_path: the catalogue in use at each call; program: the analysis process's executable
  // (empty: this program); make_output: the audio output, none when `output_available` is false.
  PreviewStrip(TranslateFn translate, std::function<QString()> db_path,
               std::function<QString()> program, AudioOutputFactory make_output,
               bool output_available, QWidget* parent = nullptr);
  ~PreviewStrip() override;

  // Follows the selection: a project path, or empty when nothing is selected (the strip keeps
  // the project it shows, and playback goes on).
  void set_project(const QString& project_path);
  // Space: stops what plays, or plays the selected project's audio.
  void toggle_playback();
  // Escape.
  void stop_playback();
  // Plays from this fraction of the file (a click on the waveform).
  void seek_to(double fraction);
  void set_output(AudioOutputFactory make_output, bool available);
  void apply_language();

  QString project() const { return _project; }
  // The selected project's audio file: none while it is being chosen, empty when there is none.
  std::optional<QString> audio() const { return _audio; }
  bool workers_running() const;
  // How a project's audio file is chosen; tests replace it.
  WaveformWorker::AudioFinder find_audio;

  PreviewPlayer* player = nullptr;
  PlayButton* play_button = nullptr;
  WaveformWidget* waveform = nullptr;
  QLabel* info_label = nullptr;

 Q_SIGNALS:
  // The selected project's audio and peaks are known (or known to be missing).
  void project_ready(const QString& project_path);

 private:
  QString _tr(const char* text, const QVariantMap& values = {}) const;
  void _start_worker();
  void _on_audio_found(const QString& project_path, const QString& audio_path);
  void _on_peaks_ready(const QString& project_path, const QString& audio_path,
                       const WaveformPeaks& peaks);
  void _on_peaks_failed(const QString& project_path, const QString& audio_path,
                        const QString& error);
  void _on_state_changed();
  void _on_position(double seconds);
  void _on_failed(const QString& audio_path, const QString& error);
  void _show_message(const QString& message, const QString& detail = {});
  void _update_controls();
  double _duration() const;

  const TranslateFn _translate;
  const std::function<QString()> _db_path;
  const std::function<QString()> _program;
  bool _output_available;
  QString _project;
  std::optional<QString> _audio;
  std::optional<WaveformPeaks> _peaks;  // of _audio
  bool _play_when_found = false;
  // The message shown, in English, so that a language switch shows it again translated.
  QString _message;
  QString _message_detail;
  std::vector<std::unique_ptr<WaveformWorker>> _workers;
  QTimer* _settle_timer = nullptr;
};

}  // namespace tracknook
