// Contract: its owner creates one ContentsWorker after a sync and starts it; the thread reads the
// projects of the catalogue at db_path whose file changed since their contents were last read,
// through up to `processes` analysis processes (each a slot of the shared budget, given back
// whenever a batch waits for one), writes each project in its own short transaction, and stops at
// requestInterruption() (checked before every project and while waiting for a process or a slot).
// It always ends by emitting finished_contents, once every process has ended.
#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <memory>

#include "audio/analysis_process_budget.h"
#include "audio/analysis_process_platform.h"
#include "audio/project_files/project_contents.h"
#include "core/database/project_contents_store.h"
#include "core/machine/sample_resolution.h"

namespace tracknook {

class ContentsWorker : public QThread {
  Q_OBJECT

 public:
  // analysis_program: the executable started as the analysis process (empty: this program);
  // processes: how many read at once; budget: the slots shared with analysis batches (none: a
  // budget of `processes` slots of its own).
  explicit ContentsWorker(QString db_path, QString analysis_program = {},
                          std::chrono::milliseconds deadline = ANALYSIS_DEADLINE,
                          int processes = analysis_process_count(),
                          std::shared_ptr<AnalysisProcessBudget> budget = nullptr);

  const QString db_path;
  const int processes;

  // Projects read through the analysis process in the last run (failed ones included).
  int files_read() const { return _files_read.load(); }

 Q_SIGNALS:
  // current of total changed projects handled so far.
  void contents_progress(int current, int total);
  // read: projects read this run; failed: those of them that could not be read.
  void finished_contents(int read, int failed);

 protected:
  void run() override;

 private:
  struct Run;
  // One process's share of the run: reads the next changed project until none is left or the
  // run stops.
  void _run_lane(Run& run);
  // Writes one project's contents in its own transaction and reports the progress.
  void _write(Run& run, const QString& path, const ContentsFileStamp& stamp,
              const ProjectContents& contents);

  const QString _analysis_program;
  const std::chrono::milliseconds _deadline;
  const std::shared_ptr<AnalysisProcessBudget> _budget;
  std::atomic<int> _files_read{0};
};

// The file's stamp as the catalogue keeps it; none when the project is gone.
std::optional<ContentsFileStamp> contents_file_stamp(const QString& project_path);

// The catalogue's row for contents read from the project.
// Its plugins are checked against the installed ones (unknown without an inventory) and its
// samples on disk.
ContentsRow contents_row(const QString& project_path, const ProjectContents& contents,
                         const ContentsFileStamp& stamp, double read_at,
                         const std::optional<PluginInventory>& inventory = std::nullopt);

}  // namespace tracknook
