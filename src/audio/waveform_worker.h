// Contract: the preview strip creates one WaveformWorker per selected project and starts it; the
// thread chooses the project's audio file (as the analysis does), then finds its peaks in the
// catalogue or has an analysis process compute them and stores them, in short connections of its
// own. It stops at requestInterruption() and always ends by emitting finished_waveform.
#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <optional>

#include "core/waveform_peaks.h"

namespace tracknook {

class WaveformWorker : public QThread {
  Q_OBJECT

 public:
  using AudioFinder =
      std::function<std::optional<QString>(const QString& project_path, const QString& daw_type)>;

  WaveformWorker(QString project_path, QString db_path, QString analysis_program = {},
                 AudioFinder find_audio = {});

  const QString project_path;
  const QString db_path;

 Q_SIGNALS:
  // The project's audio file, empty when it has none.
  void audio_found(const QString& project_path, const QString& audio_path);
  void peaks_ready(const QString& project_path, const QString& audio_path,
                   const tracknook::WaveformPeaks& peaks);
  // The audio file could not be decoded (error says why).
  void peaks_failed(const QString& project_path, const QString& audio_path, const QString& error);
  void finished_waveform();

 protected:
  void run() override;

 private:
  void _run();
  const QString _program;
  const AudioFinder _find_audio;
};

}  // namespace tracknook
