#include "audio/analyze_worker.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/analysis_process.h"
#include "audio/batch_values.h"
#include "audio/project_files/logic_metadata.h"
#include "core/database/analysis_results.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

// Consecutive failed writes after which the catalogue is taken as unwritable.
constexpr int MAX_FAILED_WRITES_IN_A_ROW = 3;

// Errors that say the catalogue cannot be written at all, so every later project would fail too.
bool is_catalogue_unusable(const SQLite::Exception& error) {
  switch (error.getErrorCode() & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_READONLY:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

QString file_state(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("none");
  return QStringLiteral("%1:%2")
      .arg(info.isDir() ? 0 : info.size())
      .arg(info.lastModified().toMSecsSinceEpoch());
}

}  // namespace

QString analysis_basis(const QString& project_path, const std::optional<QString>& audio) {
  // A package's own time does not change when a file inside is saved: its state is that of the
  // metadata file its values are read from.
  QString project = file_state(project_path);
  if (QFileInfo(project_path).isDir())
    if (const std::optional<QString> metadata = newest_logic_metadata(project_path))
      project += u'/' + *metadata + u'@' + file_state(*metadata);
  return QStringLiteral("project=%1;audio=%2")
      .arg(project, audio ? *audio + u'@' + file_state(*audio) : QStringLiteral("none"));
}

// What the lanes of one batch share.
struct AnalyzeWorker::Batch {
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<int> skipped{0};
  std::atomic<int> failed_writes_in_row{0};
  // Set when an error ends the batch; every lane then stops after its current project.
  std::atomic<bool> ended{false};
  std::mutex error_mutex;
  std::optional<QString> error;

  void end_with(const QString& text) {
    std::lock_guard lock(error_mutex);
    if (!error) error = text;
    ended = true;
  }
};

AnalyzeWorker::AnalyzeWorker(QStringList target_paths, QString db_path, QString analysis_program,
                             AudioFinder find_audio, bool pass_over_settled, int processes,
                             std::shared_ptr<AnalysisProcessBudget> budget)
    : target_paths(std::move(target_paths)),
      db_path(std::move(db_path)),
      pass_over_settled(pass_over_settled),
      processes(std::max(1, processes)),
      _analysis_program(std::move(analysis_program)),
      _find_audio(std::move(find_audio)),
      _budget(budget ? std::move(budget)
                     : std::make_shared<AnalysisProcessBudget>(this->processes)) {}

void AnalyzeWorker::run() {
  Batch batch;
  const int lanes =
      std::min(std::min(processes, _budget->slots()), static_cast<int>(target_paths.size()));
  // This thread drives one process itself; each further one gets a thread of its own. All have
  // ended before the batch reports its end, so waiting for this thread waits for every process.
  std::vector<std::thread> others;
  for (int lane = 1; lane < lanes; ++lane) {
    try {
      others.emplace_back([this, &batch] { _run_lane(batch); });
    } catch (const std::system_error&) {
      break;  // fewer processes at once, the same batch
    }
  }
  if (lanes > 0) _run_lane(batch);
  for (std::thread& other : others)
    other.join();
  if (batch.error) {
    print_status_line(QStringLiteral("[!] Analysis Worker Error: ") + *batch.error);
    Q_EMIT failed_analysis(*batch.error);
  }
  Q_EMIT finished_analysis(batch.skipped);
}

void AnalyzeWorker::_run_lane(Batch& batch) {
  const int total = static_cast<int>(target_paths.size());
  const auto stopped = [this, &batch] { return batch.ended || isInterruptionRequested(); };
  try {
    // The slot outlives the analyser, so it covers the process until the process has ended. A
    // reading of project contents gives its slots up to a batch after the project it is on.
    AnalysisProcessSlot slot(*_budget);
    if (!slot.take(AnalysisProcessBudget::Claim::batch, stopped)) return;
    IsolatedAudioAnalyzer analyzer(_analysis_program);
    for (;;) {
      if (stopped()) break;
      const int index = batch.next++;
      if (index >= total) break;
      const QString& path = target_paths[index];
      std::optional<catalogue::StoredAnalysis> written;
      const Outcome outcome = _analyse(analyzer, path, batch, written);
      if (outcome == Outcome::interrupted) break;
      if (outcome == Outcome::skipped) ++batch.skipped;
      Q_EMIT progress_update(++batch.done, total);
      // The values travel with the signal: the window shows them without opening the catalogue,
      // which a write in another lane may hold for the length of its commit.
      if (written) Q_EMIT project_written(path, *written);
    }
    analyzer.stop();
  } catch (const std::exception& error) {
    batch.end_with(QString::fromUtf8(error.what()));
  } catch (...) {
    batch.end_with(QStringLiteral("unknown error"));
  }
}

AnalyzeWorker::Outcome AnalyzeWorker::_analyse(IsolatedAudioAnalyzer& analyzer, const QString& path,
                                               Batch& batch,
                                               std::optional<catalogue::StoredAnalysis>& written) {
  // No connection stays open while a project is analysed: each project is read, and its result
  // written, in its own short scope, so the window's edits never wait behind the batch.
  const auto interrupted = [this, &batch] { return batch.ended || isInterruptionRequested(); };
  const std::optional<catalogue::AnalysisTarget> row = catalogue::analysis_target(db_path, path);
  if (!row) return Outcome::unchanged;  // the project has left the catalogue meanwhile

  std::optional<QString> audio;
  try {
    audio = _find_audio(path, row->daw);
  } catch (const std::exception& error) {
    // A bounce deleted or re-exported while the batch runs, or a folder that cannot be read,
    // costs this project only.
    print_status_line(QStringLiteral("[!] Analysis Skipped: ") + QString::fromUtf8(error.what()));
    return Outcome::skipped;
  }
  const QString basis = analysis_basis(path, audio);
  // Made from the same project file and the same audio, the analysis would only repeat itself; a
  // failed one is tried again.
  if (pass_over_settled && !row->analysis_basis.isEmpty() && row->analysis_basis == basis &&
      row->bpm != ANALYSIS_ERROR && row->key_sig != ANALYSIS_ERROR)
    return Outcome::unchanged;

  // The project file may state the exact tempo and key, also when there is no audio.
  StatedValues stated;
  if (has_stated_values_reader(path) && QFileInfo::exists(path)) {
    const std::optional<StatedValues> read = analyzer.read_project_file(path, interrupted);
    if (!read || interrupted()) return Outcome::interrupted;
    stated = *read;
  }
  if (!audio && stated.empty()) return Outcome::skipped;
  std::optional<AnalysisResult> result;
  if (audio) {
    result = analyzer.analyze(*audio, interrupted);
    if (!result || interrupted()) return Outcome::interrupted;
  }
  const BatchValues values = choose_batch_values(audio, result, stated, row->bpm, row->key_sig);
  catalogue::AnalysisResultWrite write{
      path,  values.bpm,  values.key, values.analyzed_audio, values.detected_bpm,
      basis, values.error};
  if (!audio) {
    // Without audio only what the project states is written; a value the user set during the
    // analysis stays.
    write.bpm = stated.bpm;
    write.key_sig = stated.key;
  }
  try {
    written = catalogue::write_analysis_result(db_path, write);
    batch.failed_writes_in_row = 0;
    return written ? Outcome::written : Outcome::unchanged;
  } catch (const SQLite::Exception& error) {
    if (is_catalogue_unusable(error) || ++batch.failed_writes_in_row >= MAX_FAILED_WRITES_IN_A_ROW)
      throw;
    print_status_line(QStringLiteral("[!] Analysis Worker Error: %1 (%2)")
                          .arg(QString::fromUtf8(error.what()), path));
    return Outcome::unchanged;
  }
}

}  // namespace tracknook
