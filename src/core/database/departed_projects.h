// The user's values of projects that left the catalogue, kept so that a project that comes back (a
// drive plugged in again, a folder moved back, a scan root added again) finds them again. Entries
// live in `departed_projects`, keyed by path; the table view never shows them.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "core/database/connection.h"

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

// Finds and removes departed entries for new paths, with its statements prepared once.
class DepartedLookup {
 public:
  DepartedLookup(Connection& conn, double now) : conn_(conn), now_(now) {}

  // The values of the newest entry not older than the age limit whose path is path or whose name
  // and DAW are item and daw_type; that entry is removed. None when there is none.
  std::optional<ProjectMetadata> take(const std::string& path, const QString& item,
                                      const QString& daw_type);

 private:
  Connection& conn_;
  const double now_;
  std::optional<bool> empty_;  // the table gains entries only between walks
  std::optional<SQLite::Statement> select_;
  std::optional<SQLite::Statement> remove_;
};

// Drops entries older than the age limit and those past the newest DEPARTED_MAX_ENTRIES.
void prune_departed_projects(Connection& conn, double now);

}  // namespace tracknook
