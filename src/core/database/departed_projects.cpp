/*
 * Keeps the user's values of projects that leave the catalogue so they can be restored when the
 * project returns. DepartureRecorder copies a projects row into departed_projects, stamped with
 * now_. This has to happen while that row still exists, since the insert selects from projects.
 * Its finish prunes the table. DepartedLookup finds an entry by its old path or by name, DAW and
 * file facts, then deletes the entry it returns so that each one is reused at most once. Both
 * prepare their statements on first use and reset them for each call.
 */
#include "core/database/departed_projects.h"

namespace tracknook {

// Reads seven columns starting at first, in the order tag, bpm, key_sig, favorite, project_type,
// notes, analyzed_audio. A NULL favorite reads as 0.
ProjectMetadata read_project_metadata(SQLite::Statement& statement, int first) {
  ProjectMetadata values;
  values.tag = column_text(statement, first);
  values.bpm = column_text(statement, first + 1);
  values.key_sig = column_text(statement, first + 2);
  values.favorite =
      statement.isColumnNull(first + 3) ? 0 : statement.getColumn(first + 3).getInt64();
  values.project_type = column_text(statement, first + 4);
  values.notes = column_text(statement, first + 5);
  values.analyzed_audio = column_text(statement, first + 6);
  return values;
}

// INSERT OR REPLACE keeps only the latest departure of a path. A NULL mtime is stored as -1, and a
// path missing from projects inserts nothing.
void DepartureRecorder::record(const std::string& path) {
  if (!insert_)
    insert_.emplace(conn_.prepare(
        "INSERT OR REPLACE INTO departed_projects (path, name, daw, departed_at, tag, bpm, "
        "key_sig, favorite, project_type, notes, analyzed_audio, mtime, file_size) "
        "SELECT path, name, daw, ?, tag, bpm, key_sig, favorite, project_type, notes, "
        "analyzed_audio, IFNULL(mtime, -1), file_size FROM projects WHERE path = ?"));
  insert_->reset();
  Connection::bind_all(*insert_, now_, path);
  insert_->exec();
}

void DepartureRecorder::finish() {
  // Pruning runs only when record was called at least once.
  if (insert_) prune_departed_projects(conn_, now_);
}

// Example: equal mtimes with sizes 1200 and UNKNOWN_FILE_SIZE match, while 1200 against 1300 does
// not. The mtimes must be exactly equal.
bool same_file_facts(double mtime, long long size, const FileFacts& facts) {
  return mtime == facts.mtime &&
         (size == UNKNOWN_FILE_SIZE || facts.size == UNKNOWN_FILE_SIZE || size == facts.size);
}

// The first call queries the table and caches the answer in empty_; later calls return that cached
// answer.
bool DepartedLookup::empty() {
  if (!empty_) {
    SQLite::Statement any = conn_.prepare("SELECT EXISTS (SELECT 1 FROM departed_projects)");
    any.executeStep();
    empty_ = any.getColumn(0).getInt() == 0;
  }
  return *empty_;
}

std::optional<ProjectMetadata> DepartedLookup::take_first(SQLite::Statement& select) {
  if (!select.executeStep()) {
    select.reset();
    return std::nullopt;
  }
  const SQLite::Column found_path = select.getColumn(0);
  // The path is read as raw bytes, so the DELETE names exactly the row found, which for a moved
  // project differs from the new path.
  const std::string entry(static_cast<const char*>(found_path.getBlob()),
                          size_t(found_path.getBytes()));
  ProjectMetadata values = read_project_metadata(select, 1);
  // Resetting before the delete leaves the select statement no longer mid-step.
  select.reset();

  if (!remove_) remove_.emplace(conn_.prepare("DELETE FROM departed_projects WHERE path = ?"));
  remove_->reset();
  remove_->bind(1, entry);
  remove_->exec();
  return values;
}

std::optional<ProjectMetadata> DepartedLookup::take_same_path(const std::string& path) {
  if (empty()) return std::nullopt;
  if (!select_path_)
    select_path_.emplace(conn_.prepare(
        "SELECT path, tag, bpm, key_sig, favorite, project_type, notes, analyzed_audio "
        "FROM departed_projects WHERE path = ? AND departed_at >= ?"));
  select_path_->reset();
  // Only entries that departed within DEPARTED_MAX_AGE_SECONDS of now_ are returned.
  Connection::bind_all(*select_path_, path, now_ - DEPARTED_MAX_AGE_SECONDS);
  return take_first(*select_path_);
}

std::optional<ProjectMetadata> DepartedLookup::take_moved(const QString& item,
                                                          const QString& daw_type,
                                                          const FileFacts& facts) {
  if (empty()) return std::nullopt;
  // Entries recorded before times were kept hold mtime -1 and so match no file.
  if (!select_moved_)
    select_moved_.emplace(conn_.prepare(
        "SELECT path, tag, bpm, key_sig, favorite, project_type, notes, analyzed_audio "
        "FROM departed_projects WHERE name = ?1 AND daw = ?2 AND mtime = ?3 "
        "AND (file_size = ?4 OR file_size = -1 OR ?4 = -1) AND departed_at >= ?5 "
        "ORDER BY departed_at DESC LIMIT 1"));
  // A size of -1 on either side matches any size, as in same_file_facts, and the most recent
  // departure wins.
  select_moved_->reset();
  Connection::bind_all(*select_moved_, item, daw_type, facts.mtime, facts.size,
                       now_ - DEPARTED_MAX_AGE_SECONDS);
  return take_first(*select_moved_);
}

void prune_departed_projects(Connection& conn, double now) {
  conn.exec("DELETE FROM departed_projects WHERE departed_at < ?", now - DEPARTED_MAX_AGE_SECONDS);
  // LIMIT -1 OFFSET n selects every row after the newest n. Example: with three entries and n = 2,
  // the oldest goes.
  conn.exec(
      "DELETE FROM departed_projects WHERE path IN (SELECT path FROM departed_projects "
      "ORDER BY departed_at DESC LIMIT -1 OFFSET ?)",
      DEPARTED_MAX_ENTRIES);
}

}  // namespace tracknook
