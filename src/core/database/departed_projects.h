// The user's values of projects that left the catalogue, kept so that a project that comes back (a
// drive plugged in again, a folder moved back, a scan root added again) finds them again. Entries
// live in `departed_projects`, keyed by path; the table view never shows them.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "core/database/connection.h"
#include "core/database/sync_file_system.h"

namespace tracknook {

// The seven values of the user that a moved or returning project takes over, in column order.
struct ProjectMetadata {
  QString tag;
  QString bpm;
  QString key_sig;
  long long favorite = 0;
  QString project_type;
  QString notes;
  QString analyzed_audio;
};

// The seven values from the current row of statement, which selects them in the order above
// starting at column first.
ProjectMetadata read_project_metadata(SQLite::Statement& statement, int first);

// Entries older than this, or past the newest DEPARTED_MAX_ENTRIES, are dropped.
inline constexpr double DEPARTED_MAX_AGE_SECONDS = 365.0 * 24 * 60 * 60;
inline constexpr int DEPARTED_MAX_ENTRIES = 20000;

// Keeps the values of `projects` rows that are about to be deleted, with statements prepared once.
class DepartureRecorder {
 public:
  DepartureRecorder(Connection& conn, double now) : conn_(conn), now_(now) {}

  // Keeps the row at path (if any) as its departed entry, replacing an older entry of that path.
  void record(const std::string& path);
  // Drops the entries past the limits, when anything was recorded.
  void finish();

 private:
  Connection& conn_;
  const double now_;
  std::optional<SQLite::Statement> insert_;
};

// A file size that was never read (rows written before sizes were recorded).
inline constexpr long long UNKNOWN_FILE_SIZE = -1;

// Whether a project recorded with (mtime, size) is provably the file now seen with facts: the same
// modification time to the stored precision, and the same size where both sizes are known. A move
// or a copy that keeps times keeps both; a different project of the same name almost never has
// the same time to the fraction of a second.
bool same_file_facts(double mtime, long long size, const FileFacts& facts);

// Finds and removes departed entries for new paths, with its statements prepared once. An entry
// goes back only to its own project: the one at its path, or the same file moved (same name, DAW,
// modification time and size), never to a project that merely shares a name.
class DepartedLookup {
 public:
  DepartedLookup(Connection& conn, double now) : conn_(conn), now_(now) {}

  // The values of the entry at path, not older than the age limit; that entry is removed.
  std::optional<ProjectMetadata> take_same_path(const std::string& path);
  // The values of the newest entry not older than the age limit named item of DAW daw_type whose
  // file had the facts seen now; that entry is removed.
  std::optional<ProjectMetadata> take_moved(const QString& item, const QString& daw_type,
                                            const FileFacts& facts);

 private:
  bool empty();
  std::optional<ProjectMetadata> take_first(SQLite::Statement& select);

  Connection& conn_;
  const double now_;
  std::optional<bool> empty_;  // the table gains entries only between walks
  std::optional<SQLite::Statement> select_path_;
  std::optional<SQLite::Statement> select_moved_;
  std::optional<SQLite::Statement> remove_;
};

// Drops entries older than the age limit and those past the newest DEPARTED_MAX_ENTRIES.
void prune_departed_projects(Connection& conn, double now);

}  // namespace tracknook
