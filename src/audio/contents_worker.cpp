#include "audio/contents_worker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <exception>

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

ContentsWorker::ContentsWorker(QString db_path_, QString analysis_program,
                               std::chrono::milliseconds deadline)
    : db_path(std::move(db_path_)),
      _analysis_program(std::move(analysis_program)),
      _deadline(deadline) {}

void ContentsWorker::run() {
  _files_read = 0;
  int failed = 0;
  try {
    struct Changed {
      QString path;
      ContentsFileStamp stamp;
    };
    std::vector<Changed> changed;
    for (const ContentsCandidate& candidate :
         open_db(db_path, [](Connection& conn) { return contents_candidates(conn); })) {
      const std::optional<ContentsFileStamp> stamp = contents_file_stamp(candidate.path);
      if (stamp && stamp != candidate.read_stamp) changed.push_back({candidate.path, *stamp});
    }
    const int total = static_cast<int>(changed.size());
    std::optional<PluginInventory> inventory;
    if (const auto stored = open_db(db_path, stored_plugin_inventory))
      inventory = PluginInventory(*stored, this_plugin_system());
    int done = 0;
    const auto write = [&](const Changed& project, const ProjectContents& contents) {
      const ContentsRow row = contents_row(project.path, contents, project.stamp,
                                           QDateTime::currentMSecsSinceEpoch() / 1000.0, inventory);
      open_db(db_path, [&](Connection& conn) { write_project_contents(conn, row); });
      Q_EMIT contents_progress(++done, total);
    };
    // Formats without a reader are recorded as such without troubling the process.
    std::vector<const Changed*> readable;
    for (const Changed& project : changed) {
      if (has_contents_reader(project.path)) {
        readable.push_back(&project);
        continue;
      }
      if (isInterruptionRequested()) break;
      ProjectContents unsupported;
      unsupported.status = ContentsStatus::unsupported;
      unsupported.plugins_readable = false;
      write(project, unsupported);
    }
    // The next project's request goes out before this one is written, so that the process reads
    // while the catalogue is written.
    IsolatedAudioAnalyzer analyzer(_analysis_program, _deadline);
    const auto interrupted = [this] { return isInterruptionRequested(); };
    if (!readable.empty() && !isInterruptionRequested())
      analyzer.send_contents_request(readable.front()->path);
    for (std::size_t i = 0; i < readable.size(); ++i) {
      if (isInterruptionRequested()) break;
      std::optional<ProjectContents> contents =
          analyzer.take_contents(readable[i]->path, interrupted);
      if (!contents) break;
      ++_files_read;
      if (contents->status == ContentsStatus::failed) ++failed;
      if (i + 1 < readable.size() && !isInterruptionRequested())
        analyzer.send_contents_request(readable[i + 1]->path);
      write(*readable[i], *contents);
    }
  } catch (const std::exception& error) {
    print_failure_line("[!] Project Contents Error: ", error.what());
  } catch (...) {
    print_failure_line("[!] Project Contents Error: ", "unknown error");
  }
  Q_EMIT finished_contents(_files_read.load(), failed);
}

}  // namespace tracknook
