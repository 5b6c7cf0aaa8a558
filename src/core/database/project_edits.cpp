/*
 * Writes the user's edits to `projects` and undoes or clears analysis results. The favourite,
 * label, value and notes setters all go through update_each, which prepares one UPDATE and rebinds
 * it for each path, summing the rows changed. The two analysis calls run their own statements per
 * path inside one open_db call. Every call returns how many project rows it changed, so a path
 * that is no longer listed adds nothing.
 */
#include "core/database/project_edits.h"

#include "core/database/connection.h"

namespace tracknook::catalogue {
namespace {

// Runs one prepared statement per path in one transaction; binds (value, path).
template <class Value>
int update_each(const QString& db_path, const char* sql, const Value& value,
                const QStringList& paths) {
  // An empty list returns 0 without opening the database.
  if (paths.isEmpty()) return 0;
  return open_db(db_path, [&](Connection& conn) {
    SQLite::Statement update = conn.prepare(sql);
    int changed = 0;
    for (const QString& path : paths) {
      // Resetting lets the same prepared statement run again with the next path's bindings; `exec`
      // reports the rows it changed, none for a path that is not listed.
      update.reset();
      Connection::bind_all(update, value, path);
      changed += update.exec();
    }
    return changed;
  });
}

}  // namespace

std::optional<LabelField> label_field_named(const QString& column) {
  // Only these two exact, case-sensitive names map; "Tag" or "status" gives none.
  if (column == u"tag") return LabelField::status;
  if (column == u"project_type") return LabelField::context;
  return std::nullopt;
}

int set_favorite(const QString& db_path, const QStringList& paths, int value) {
  // Any non-zero value is stored as 1, so 5 or -1 becomes 1.
  return update_each(db_path, "UPDATE projects SET favorite = ? WHERE path = ?", value != 0 ? 1 : 0,
                     paths);
}

int set_label(const QString& db_path, const QStringList& paths, LabelField field,
              const QString& value) {
  // The column is chosen between two fixed statements, so no caller text enters the SQL.
  return update_each(db_path,
                     field == LabelField::status
                         ? "UPDATE projects SET tag = ? WHERE path = ?"
                         : "UPDATE projects SET project_type = ? WHERE path = ?",
                     value, paths);
}

int set_value(const QString& db_path, const QString& path, EditedValue field,
              const QString& value) {
  // Only `bpm` or `key_sig` is written. Leaving `detected_bpm` alone is what lets tempo_source
  // tell an edited tempo from a detected one.
  return update_each(db_path,
                     field == EditedValue::bpm ? "UPDATE projects SET bpm = ? WHERE path = ?"
                                               : "UPDATE projects SET key_sig = ? WHERE path = ?",
                     value, {path});
}

int set_notes(const QString& db_path, const QString& path, const QString& notes) {
  return update_each(db_path, "UPDATE projects SET notes = ? WHERE path = ?", notes, {path});
}

int restore_before_last_analysis(const QString& db_path, const QStringList& paths) {
  return open_db(db_path, [&](Connection& conn) {
    SQLite::Statement newest = conn.prepare(
        "SELECT id, bpm, key_sig, analyzed_audio FROM analysis_history "
        "WHERE project_path = ? ORDER BY id DESC LIMIT 1");
    int restored = 0;
    for (const QString& path : paths) {
      newest.reset();
      Connection::bind_all(newest, path);
      // A project without history is skipped and not counted.
      if (!newest.executeStep()) continue;
      const long long id = newest.getColumn(0).getInt64();
      QString bpm = column_text(newest, 1);
      QString key = column_text(newest, 2);
      const QString audio = column_text(newest, 3);
      // Releases the read before the UPDATE and DELETE run on the same connection.
      newest.reset();
      // An empty stored value becomes "-", the same placeholder clear_analysis_results writes.
      if (bpm.isEmpty()) bpm = QStringLiteral("-");
      if (key.isEmpty()) key = QStringLiteral("-");
      // History of a project that is no longer listed stays for a later sync to settle. The
      // restored values were not made from the files as they are now: the next Analyze Audio
      // may take the project again.
      if (conn.exec("UPDATE projects SET bpm = ?, key_sig = ?, analyzed_audio = ?, "
                    "analysis_basis = '' WHERE path = ?",
                    bpm, key, audio, path) == 0)
        continue;
      // The history row is deleted only after the project row was updated, so a project that is no
      // longer listed keeps its history.
      conn.exec("DELETE FROM analysis_history WHERE id = ?", id);
      ++restored;
    }
    return restored;
  });
}

int clear_analysis_results(const QString& db_path, const QStringList& paths) {
  if (paths.isEmpty()) return 0;
  return open_db(db_path, [&](Connection& conn) {
    int changed = 0;
    for (const QString& path : paths) {
      // Only changed project rows are counted, but the path's history is deleted even when no
      // project row matched.
      changed += conn.exec(
          "UPDATE projects SET bpm = '-', key_sig = '-', analyzed_audio = '', detected_bpm = '-', "
          "analysis_basis = '' WHERE path = ?",
          path);
      conn.exec("DELETE FROM analysis_history WHERE project_path = ?", path);
    }
    return changed;
  });
}

}  // namespace tracknook::catalogue
