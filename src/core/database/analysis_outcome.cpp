/*
 * Reads back which of the listed projects an analysis batch wrote, by comparing analysis_history
 * ids with one taken before the batch, and sorts them into analysed and failed.
 */
#include "core/database/analysis_outcome.h"

#include <QSet>

#include "core/database/connection.h"

namespace tracknook {

long long newest_history_id(const QString& db_path) {
  return open_db(db_path, [](Connection& db) {
    SQLite::Statement query = db.prepare("SELECT COALESCE(MAX(id), 0) FROM analysis_history");
    // COALESCE makes an empty history read 0, so every later row has a larger id.
    return query.executeStep() ? query.getColumn(0).getInt64() : 0LL;
  });
}

AnalysisOutcome analysis_outcome(const QString& db_path, const QStringList& paths,
                                 long long after_id) {
  return open_db(db_path, [&](Connection& db) {
    QSet<QString> written;
    SQLite::Statement history =
        db.prepare("SELECT DISTINCT project_path FROM analysis_history WHERE id > ?");
    Connection::bind_all(history, after_id);
    while (history.executeStep())
      written.insert(column_text(history, 0));

    AnalysisOutcome outcome;
    SQLite::Statement project =
        db.prepare("SELECT name, bpm, key_sig FROM projects WHERE path = ?");
    for (const QString& path : paths) {
      // Paths without a newer history row, and written paths no longer in projects, are not
      // counted.
      if (!written.contains(path)) continue;
      project.reset();
      Connection::bind_all(project, path);
      if (!project.executeStep()) continue;
      // Either value reading "Err" marks the project failed, listed by its name; otherwise it
      // counts as analysed.
      if (column_text(project, 1) == u"Err" || column_text(project, 2) == u"Err")
        outcome.failed << column_text(project, 0);
      else
        ++outcome.analysed;
    }
    return outcome;
  });
}

}  // namespace tracknook
