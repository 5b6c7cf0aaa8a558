#include "audio/analyze_worker.h"

#include <QFileInfo>
#include <exception>

#include "audio/analysis_process.h"
#include "audio/batch_values.h"
#include "core/database/connection.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

QString or_placeholder(const QString& value, const QString& placeholder) {
  return value.isEmpty() ? placeholder : value;
}

}  // namespace

AnalyzeWorker::AnalyzeWorker(QStringList target_paths, QString db_path, QString analysis_program,
                             AudioFinder find_audio)
    : target_paths(std::move(target_paths)),
      db_path(std::move(db_path)),
      _analysis_program(std::move(analysis_program)),
      _find_audio(std::move(find_audio)) {}

void AnalyzeWorker::run() {
  IsolatedAudioAnalyzer analyzer(_analysis_program);
  const auto interrupted = [this] { return isInterruptionRequested(); };
  int skipped = 0;
  try {
    // One connection and one transaction for the whole batch: it begins with the first write,
    // an interruption commits what is finished, and a failure rolls back every write.
    open_db(db_path, [&](Connection& db) {
      SQLite::Statement select =
          db.prepare("SELECT daw, bpm, key_sig, analyzed_audio FROM projects WHERE path=?");
      const int total = static_cast<int>(target_paths.size());
      for (int index = 0; index < total; ++index) {
        if (isInterruptionRequested()) break;
        Q_EMIT progress_update(index + 1, total);
        const QString& path = target_paths[index];

        select.reset();
        Connection::bind_all(select, path);
        if (!select.executeStep()) continue;  // the project has left the catalogue meanwhile
        const QString daw = column_text(select, 0);
        const QString old_bpm = or_placeholder(column_text(select, 1), QStringLiteral("-"));
        const QString old_key = or_placeholder(column_text(select, 2), QStringLiteral("-"));
        const QString old_audio = column_text(select, 3);
        select.reset();  // an open read would hold the catalogue's read lock for the whole batch

        std::optional<QString> audio;
        try {
          audio = _find_audio(path, daw);
        } catch (const AudioFileVanished& error) {
          // A bounce deleted or re-exported while the batch runs costs this project only.
          print_status_line(QStringLiteral("[!] Analysis Skipped: ") +
                            QString::fromUtf8(error.what()));
          ++skipped;
          continue;
        }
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
        const BatchValues values = choose_batch_values(audio, result, stated, old_bpm, old_key);

        db.exec(
            "INSERT INTO analysis_history (project_path, bpm, key_sig, analyzed_audio, "
            "created_at) VALUES (?, ?, ?, ?, strftime('%s', 'now'))",
            path, old_bpm, old_key, old_audio);
        if (values.detected_bpm)
          db.exec(
              "UPDATE projects SET bpm=?, key_sig=?, analyzed_audio=?, detected_bpm=? WHERE path=?",
              values.bpm, values.key, values.analyzed_audio, *values.detected_bpm, path);
        else
          db.exec("UPDATE projects SET bpm=?, key_sig=?, analyzed_audio=? WHERE path=?", values.bpm,
                  values.key, values.analyzed_audio, path);
      }
    });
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
