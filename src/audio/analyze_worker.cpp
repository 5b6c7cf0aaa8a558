#include "audio/analyze_worker.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QFileInfo>
#include <exception>

#include "audio/analysis_process.h"
#include "audio/batch_values.h"
#include "audio/logic_metadata.h"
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

AnalyzeWorker::AnalyzeWorker(QStringList target_paths, QString db_path, QString analysis_program,
                             AudioFinder find_audio, bool pass_over_settled)
    : target_paths(std::move(target_paths)),
      db_path(std::move(db_path)),
      pass_over_settled(pass_over_settled),
      _analysis_program(std::move(analysis_program)),
      _find_audio(std::move(find_audio)) {}

void AnalyzeWorker::run() {
  IsolatedAudioAnalyzer analyzer(_analysis_program);
  const auto interrupted = [this] { return isInterruptionRequested(); };
  int skipped = 0;
  int failed_writes_in_row = 0;
  try {
    // No connection stays open while a project is analysed: each project is read, and its result
    // written, in its own short scope, so the window's edits never wait behind the batch.
    const int total = static_cast<int>(target_paths.size());
    for (int index = 0; index < total; ++index) {
      if (isInterruptionRequested()) break;
      Q_EMIT progress_update(index + 1, total);
      const QString& path = target_paths[index];

      const std::optional<catalogue::AnalysisTarget> row =
          catalogue::analysis_target(db_path, path);
      if (!row) continue;  // the project has left the catalogue meanwhile

      std::optional<QString> audio;
      try {
        audio = _find_audio(path, row->daw);
      } catch (const std::exception& error) {
        // A bounce deleted or re-exported while the batch runs, or a folder that cannot be read,
        // costs this project only.
        print_status_line(QStringLiteral("[!] Analysis Skipped: ") +
                          QString::fromUtf8(error.what()));
        ++skipped;
        continue;
      }
      const QString basis = analysis_basis(path, audio);
      // Made from the same project file and the same audio, the analysis would only repeat
      // itself; a failed one is tried again.
      if (pass_over_settled && !row->analysis_basis.isEmpty() && row->analysis_basis == basis &&
          row->bpm != ANALYSIS_ERROR && row->key_sig != ANALYSIS_ERROR)
        continue;

      // The project file may state the exact tempo and key, also when there is no audio.
      StatedValues stated;
      if (has_stated_values_reader(path) && QFileInfo::exists(path)) {
        const std::optional<StatedValues> read = analyzer.read_project_file(path, interrupted);
        if (!read || isInterruptionRequested()) break;
        stated = *read;
      }
      if (!audio && stated.empty()) {
        ++skipped;
        continue;
      }
      std::optional<AnalysisResult> result;
      if (audio) {
        result = analyzer.analyze(*audio, interrupted);
        if (!result || isInterruptionRequested()) break;
      }
      const BatchValues values = choose_batch_values(audio, result, stated, row->bpm, row->key_sig);
      catalogue::AnalysisResultWrite write{
          path, values.bpm, values.key, values.analyzed_audio, values.detected_bpm, basis};
      if (!audio) {
        // Without audio only what the project states is written; a value the user set during
        // the analysis stays.
        write.bpm = stated.bpm;
        write.key_sig = stated.key;
      }
      try {
        catalogue::write_analysis_result(db_path, write);
        failed_writes_in_row = 0;
      } catch (const SQLite::Exception& error) {
        if (is_catalogue_unusable(error) || ++failed_writes_in_row >= MAX_FAILED_WRITES_IN_A_ROW)
          throw;
        print_status_line(QStringLiteral("[!] Analysis Worker Error: %1 (%2)")
                              .arg(QString::fromUtf8(error.what()), path));
      }
    }
  } catch (const std::exception& error) {
    const QString text = QString::fromUtf8(error.what());
    print_status_line(QStringLiteral("[!] Analysis Worker Error: ") + text);
    Q_EMIT failed_analysis(text);
  } catch (...) {
    print_status_line(QStringLiteral("[!] Analysis Worker Error: unknown error"));
    Q_EMIT failed_analysis(QStringLiteral("unknown error"));
  }
  analyzer.stop();
  Q_EMIT finished_analysis(skipped);
}

}  // namespace tracknook
