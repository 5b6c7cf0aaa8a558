// Contract: the window creates one AnalyzeWorker per batch and starts it; the thread hands the
// batch's projects one at a time to up to `processes` analysis processes (each driven from a
// thread of its own, each a slot of the shared budget, taken before a reading of contents),
// writes each project's result as it finishes in its own short transaction,
// stops every process at requestInterruption(), and always ends, once every process has ended, by
// emitting finished_analysis (after failed_analysis when an error ended the batch; the projects
// finished before it stay written).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

#include "audio/analysis_process_budget.h"
#include "audio/audio_source.h"
#include "core/database/analysis_results.h"

namespace tracknook {

class IsolatedAudioAnalyzer;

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
  // whose last analysis was made from the same project file and audio as now; processes: how
  // many analysis processes run at once; budget: the slots shared with the reading of project
  // contents (none: a budget of `processes` slots of its own).
  AnalyzeWorker(QStringList target_paths, QString db_path, QString analysis_program = {},
                AudioFinder find_audio = find_best_audio, bool pass_over_settled = false,
                int processes = analysis_process_count(),
                std::shared_ptr<AnalysisProcessBudget> budget = nullptr);

  const QStringList target_paths;
  const QString db_path;
  const bool pass_over_settled;
  const int processes;

 Q_SIGNALS:
  void finished_analysis(int skipped);
  void failed_analysis(const QString& error);
  // `done` of `total` projects are finished, whichever process took them.
  void progress_update(int done, int total);
  // A finished project's new values are in the catalogue; `values` are those stored.
  void project_written(const QString& path, const tracknook::catalogue::StoredAnalysis& values);

 protected:
  void run() override;

 private:
  struct Batch;
  enum class Outcome { written, unchanged, skipped, interrupted };
  // One process's share of the batch: takes the next project until none is left or the batch
  // stops.
  void _run_lane(Batch& batch);
  // Analyses one project; `written` receives the values stored when the outcome is `written`.
  Outcome _analyse(IsolatedAudioAnalyzer& analyzer, const QString& path, Batch& batch,
                   std::optional<catalogue::StoredAnalysis>& written);

  const QString _analysis_program;
  const AudioFinder _find_audio;
  const std::shared_ptr<AnalysisProcessBudget> _budget;
};

}  // namespace tracknook
