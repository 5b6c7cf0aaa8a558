#include "audio/contents_worker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/analysis_process.h"
#include "audio/project_files/logic_contents.h"
#include "audio/project_files/read_contents.h"
#include "core/database/connection.h"
#include "core/database/machine_state_store.h"
#include "core/status_line.h"
#include "core/version.h"

namespace tracknook {
namespace {

QString status_text(ContentsStatus status) {
  switch (status) {
    case ContentsStatus::read:
      return CONTENTS_READ;
    case ContentsStatus::unsupported:
      return CONTENTS_UNSUPPORTED;
    case ContentsStatus::failed:
      break;
  }
  return CONTENTS_FAILED;
}

bool is_package(const QString& project_path) {
  return project_path.endsWith(QLatin1StringView(".logicx"), Qt::CaseInsensitive);
}

}  // namespace

std::optional<ContentsFileStamp> contents_file_stamp(const QString& project_path) {
  const QFileInfo info(project_path);
  if (!info.exists()) return std::nullopt;
  if (info.isDir()) {
    if (!is_package(project_path)) return std::nullopt;
    return ContentsFileStamp{0, newest_file_time_in_package(project_path) / 1000.0};
  }
  return ContentsFileStamp{info.size(), info.lastModified().toMSecsSinceEpoch() / 1000.0};
}

ContentsRow contents_row(const QString& project_path, const ProjectContents& contents,
                         const ContentsFileStamp& stamp, double read_at,
                         const std::optional<PluginInventory>& inventory) {
  ContentsRow row;
  row.path = project_path;
  row.status = status_text(contents.status);
  row.version = contents.version;
  if (contents.time_signature) row.time_signature = contents.time_signature->text();
  row.length_beats = contents.length_beats;
  row.length_seconds = contents.length_seconds;
  row.tempo = contents.tempo;
  row.tempo_automated = contents.tempo_automated;
  row.title = contents.title;
  row.notes = contents.notes;
  row.plugins_readable = contents.plugins_readable;
  row.truncated = contents.truncated;
  row.read_at = read_at;
  row.stamp = stamp;
  for (const ContentsPlugin& plugin : contents.plugins)
    row.plugins.push_back(
        {plugin.name, plugin.vendor, plugin.format, plugin.instances,
         inventory ? inventory->state(plugin.name, plugin.format) : PluginState::unknown});
  for (const ContentsSample& sample : contents.samples) {
    const SampleLocation location = locate_sample(project_path, sample.stored_path);
    SampleRow sample_row{sample.stored_path, location.path, sample.size, location.state};
    if (!sample_row.size && !sample_row.resolved_path.isEmpty())
      if (const QFileInfo file(sample_row.resolved_path); file.isFile())
        sample_row.size = file.size();
    row.samples.push_back(std::move(sample_row));
  }
  return row;
}

// What the lanes of one run share.
struct ContentsWorker::Run {
  struct Changed {
    QString path;
    ContentsFileStamp stamp;
  };
  std::vector<Changed> readable;  // the changed projects the analysis process reads
  int total = 0;                  // every changed project, those without a reader included
  std::atomic<int> next{0};
  std::atomic<int> done{0};
  std::atomic<int> failed{0};
  // Set when an error ends the run; every lane then stops after its current project.
  std::atomic<bool> ended{false};
  std::mutex error_mutex;
  std::optional<QString> error;
  // The installed plugins as last found on this machine; none before the first check.
  std::optional<PluginInventory> inventory;

  void end_with(const QString& text) {
    std::lock_guard lock(error_mutex);
    if (!error) error = text;
    ended = true;
  }
};

ContentsWorker::ContentsWorker(QString db_path_, QString analysis_program,
                               std::chrono::milliseconds deadline, int processes_,
                               std::shared_ptr<AnalysisProcessBudget> budget)
    : db_path(std::move(db_path_)),
      processes(std::max(1, processes_)),
      _analysis_program(std::move(analysis_program)),
      _deadline(deadline),
      _budget(budget ? std::move(budget) : std::make_shared<AnalysisProcessBudget>(processes)) {}

void ContentsWorker::run() {
  _files_read = 0;
  Run run;
  try {
    std::vector<Run::Changed> unsupported;
    if (const auto stored = open_db(db_path, stored_plugin_inventory))
      run.inventory = PluginInventory(*stored, this_plugin_system());
    for (const ContentsCandidate& candidate :
         open_db(db_path, [](Connection& conn) { return contents_candidates(conn); })) {
      if (isInterruptionRequested()) break;
      const std::optional<ContentsFileStamp> stamp = contents_file_stamp(candidate.path);
      if (!stamp || stamp == candidate.read_stamp) continue;
      (has_contents_reader(candidate.path) ? run.readable : unsupported)
          .push_back({candidate.path, *stamp});
    }
    run.total = static_cast<int>(run.readable.size() + unsupported.size());
    // Formats without a reader are recorded as such without troubling a process.
    ProjectContents none;
    none.status = ContentsStatus::unsupported;
    none.plugins_readable = false;
    for (const Run::Changed& project : unsupported) {
      if (isInterruptionRequested()) break;
      _write(run, project.path, project.stamp, none);
    }
  } catch (const std::exception& error) {
    run.end_with(QString::fromUtf8(error.what()));
  } catch (...) {
    run.end_with(QStringLiteral("unknown error"));
  }

  const int lanes =
      std::min(std::min(processes, _budget->slots()), static_cast<int>(run.readable.size()));
  // This thread drives one process itself; each further one gets a thread of its own. All have
  // ended before the run reports its end, so waiting for this thread waits for every process.
  std::vector<std::thread> others;
  if (!run.ended && !isInterruptionRequested()) {
    for (int lane = 1; lane < lanes; ++lane) {
      try {
        others.emplace_back([this, &run] { _run_lane(run); });
      } catch (const std::system_error&) {
        break;  // fewer processes at once, the same run
      }
    }
    if (lanes > 0) _run_lane(run);
  }
  for (std::thread& other : others)
    other.join();
  if (run.error) print_status_line(QStringLiteral("[!] Project Contents Error: ") + *run.error);
  Q_EMIT finished_contents(_files_read.load(), run.failed.load());
}

void ContentsWorker::_write(Run& run, const QString& path, const ContentsFileStamp& stamp,
                            const ProjectContents& contents) {
  const ContentsRow row = contents_row(path, contents, stamp,
                                       QDateTime::currentMSecsSinceEpoch() / 1000.0, run.inventory);
  open_db(db_path, [&](Connection& conn) { write_project_contents(conn, row); });
  Q_EMIT contents_progress(++run.done, run.total);
}

void ContentsWorker::_run_lane(Run& run) {
  const auto stopped = [this, &run] { return run.ended || isInterruptionRequested(); };
  // A batch the user started waits for no project of this background work: the read under way
  // is dropped (and done again once the batch has its slots).
  const auto yield = [&] { return stopped() || _budget->batch_waiting(); };
  const int count = static_cast<int>(run.readable.size());
  try {
    // The slot outlives the analyser, so it covers the process until the process has ended.
    AnalysisProcessSlot slot(*_budget);
    IsolatedAudioAnalyzer analyzer(_analysis_program, _deadline);
    // The project this lane is on, and whether its request is with the process. The next
    // request goes out before the last project is written, so that the process reads while the
    // catalogue is written.
    int pending = -1;
    bool sent = false;
    const auto give_way = [&] {
      analyzer.stop();
      slot.give_back();
      sent = false;
    };
    for (;;) {
      if (stopped()) break;
      if (!slot.take(AnalysisProcessBudget::Claim::background, stopped)) break;
      if (pending < 0 && (pending = run.next++) >= count) break;
      const Run::Changed& project = run.readable[pending];
      if (!sent) analyzer.send_contents_request(project.path);
      sent = true;
      const std::optional<ProjectContents> contents = analyzer.take_contents(project.path, yield);
      if (!contents) {
        if (stopped()) break;
        give_way();
        continue;
      }
      ++_files_read;
      if (contents->status == ContentsStatus::failed) ++run.failed;
      pending = -1;
      sent = false;
      if (_budget->batch_waiting()) {
        give_way();
      } else if (!stopped() && (pending = run.next++) < count) {
        analyzer.send_contents_request(run.readable[pending].path);
        sent = true;
      }
      // A stopped run writes no more: a sync that asked for the stop may hold the catalogue.
      if (stopped()) break;
      _write(run, project.path, project.stamp, *contents);
      if (pending >= count) break;
    }
    analyzer.stop();
  } catch (const std::exception& error) {
    run.end_with(QString::fromUtf8(error.what()));
  } catch (...) {
    run.end_with(QStringLiteral("unknown error"));
  }
}

}  // namespace tracknook
