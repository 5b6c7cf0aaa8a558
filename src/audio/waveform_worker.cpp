/*
 * Runs on the worker thread: it reads the project's DAW and previously analysed audio from the
 * catalogue and chooses the audio file. It then either reuses the peaks stored for that file and
 * its stamp, or has an isolated analysis process compute them and writes them back. Signals report
 * progress: audio_found once the choice is made, then at most one of peaks_ready or peaks_failed.
 * Each catalogue access is a separate open_db call.
 */
#include "audio/waveform_worker.h"

#include <QFileInfo>
#include <exception>

#include "audio/analysis_process.h"
#include "audio/audio_source.h"
#include "core/database/connection.h"
#include "core/database/waveform_store.h"
#include "core/status_line.h"

namespace tracknook {

// A null finder falls back to find_best_audio, so _find_audio is always callable.
WaveformWorker::WaveformWorker(QString project, QString db, QString analysis_program,
                               AudioFinder find_audio)
    : project_path(std::move(project)),
      db_path(std::move(db)),
      _program(std::move(analysis_program)),
      _find_audio(find_audio ? std::move(find_audio) : AudioFinder(find_best_audio)) {}

void WaveformWorker::run() {
  // A std::exception from _run is put on the status line rather than leaving the thread, so
  // finished_waveform still follows.
  try {
    _run();
  } catch (const std::exception& error) {
    print_status_line(
        QStringLiteral("[!] Waveform Error: %1").arg(QString::fromUtf8(error.what())));
  }
  Q_EMIT finished_waveform();
}

void WaveformWorker::_run() {
  const auto facts =
      open_db(db_path, [&](Connection& conn) { return project_audio_facts(conn, project_path); });
  if (!facts) {
    Q_EMIT audio_found(project_path, {});
    return;
  }
  // The file the analysis would choose now; the one it chose last while that is still there.
  std::optional<QString> audio;
  // A finder that throws counts as finding nothing.
  try {
    audio = _find_audio(project_path, facts->daw);
  } catch (const std::exception&) {
  }
  if (!audio && !facts->analyzed_audio.isEmpty() && QFileInfo(facts->analyzed_audio).isFile())
    audio = facts->analyzed_audio;
  Q_EMIT audio_found(project_path, audio.value_or(QString()));
  if (!audio || isInterruptionRequested()) return;

  const auto stamp = audio_file_stamp(*audio);
  if (!stamp) {
    Q_EMIT peaks_failed(project_path, *audio, QStringLiteral("the file cannot be read"));
    return;
  }
  if (auto stored = open_db(db_path, [&](Connection& conn) {
        return stored_waveform(conn, project_path, *audio, *stamp);
      })) {
    Q_EMIT peaks_ready(project_path, *audio, *stored);
    return;
  }
  IsolatedAudioAnalyzer analyzer(_program);
  const auto outcome = analyzer.compute_peaks(*audio, [this] { return isInterruptionRequested(); });
  // The process is stopped before the outcome is looked at; an empty outcome ends the run with no
  // peaks signal.
  analyzer.stop();
  if (!outcome) return;
  if (!outcome->peaks) {
    Q_EMIT peaks_failed(project_path, *audio, outcome->error);
    return;
  }
  open_db(db_path, [&](Connection& conn) {
    write_waveform(conn, project_path, *audio, *stamp, *outcome->peaks);
  });
  Q_EMIT peaks_ready(project_path, *audio, *outcome->peaks);
}

}  // namespace tracknook
