// Contract: the window creates one AnalyzeWorker per batch and starts it; the thread reads each
// project of the catalogue at db_path and writes its result as it finishes, each in its own short
// transaction, drives one analysis process, stops at requestInterruption(), and always ends by
// emitting finished_analysis (after failed_analysis when an error ended the batch; the projects
// finished before it stay written).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <optional>

#include "audio/audio_source.h"

namespace tracknook {

// What an analysis of the project is made from: the project file's size and modification time (for
// a Logic package, also its newest metadata file's) and the chosen audio file's path, size and
// modification time ("none" for no file).
QString analysis_basis(const QString& project_path, const std::optional<QString>& audio);

class AnalyzeWorker : public QThread {
  Q_OBJECT

 public:
  // The audio file chosen for a project (path, DAW key), or none.
  using AudioFinder =
      std::function<std::optional<QString>(const QString& project_path, const QString& daw_type)>;

  // analysis_program: the executable started as the analysis process (empty: this program);
  // find_audio: how each project's audio file is chosen; pass_over_settled: leave out projects
  // whose last analysis was made from the same project file and audio as now.
  AnalyzeWorker(QStringList target_paths, QString db_path, QString analysis_program = {},
                AudioFinder find_audio = find_best_audio, bool pass_over_settled = false);

  const QStringList target_paths;
  const QString db_path;
  const bool pass_over_settled;

 Q_SIGNALS:
  void finished_analysis(int skipped);
  void failed_analysis(const QString& error);
  void progress_update(int current, int total);

 protected:
  void run() override;

 private:
  const QString _analysis_program;
  const AudioFinder _find_audio;
};

}  // namespace tracknook
