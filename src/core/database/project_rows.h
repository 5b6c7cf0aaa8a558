// Reading projects for the window: the table's rows, the values behind a cell or a menu, the
// DAWs in use. Each call opens its own short connection.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace tracknook::catalogue {

// One row of the project table, as stored.
struct ProjectRow {
  int favorite = 0;  // 0 or 1
  QString daw;
  QString name;
  QString parent;
  QString bpm;
  QString key_sig;
  QString year;
  QString tag;
  QString project_type;
  QString modified;  // local time to the minute ("2024-03-05 14:07"), empty without mtime
  QString path;
  QString analyzed_audio;
  QString notes;
  QString analysis_error;  // why the last analysis gave "Err"; empty otherwise
  // From the project's contents, when they were read.
  QString version;
  std::optional<double> stated_tempo;
  int missing_plugins = 0;
  int missing_samples = 0;
};

// The column the quick selector filters.
enum class QuickFilter { none, daw, status, context };

struct ProjectFilter {
  // The search box's text: operators (search_query.h) and free text, found with full Unicode
  // case folding in any shown text or the notes; no wildcards.
  QString search_term;
  // How a status or context label is shown (translated), so the shown text is searched too.
  std::function<QString(const QString&)> label_text;
  QuickFilter quick = QuickFilter::none;
  QString quick_value;
  bool favorites_only = false;
};

// The whole catalogue's size, whatever the filter.
struct ProjectCounts {
  int total = 0;
  QHash<QString, int> per_daw;
};

// Reads the counts, hands them to on_counts, then hands each project that passes filter to
// on_row, newest modification first. The row passed is reused between calls. Throws on a
// database error; what was handed on before it stays handed on.
void read_project_rows(const QString& db_path, const ProjectFilter& filter,
                       const std::function<void(const ProjectCounts&)>& on_counts,
                       const std::function<void(const ProjectRow&)>& on_row);

// The DAW keys that occur in the catalogue ("-" and blanks left out).
QSet<QString> daw_keys_in_use(const QString& db_path);

// A project's BPM and the tempo its last analysis found; none when the project is not listed.
struct BpmValues {
  QString bpm;
  QString detected_bpm;
};
std::optional<BpmValues> project_bpm_values(const QString& db_path, const QString& path);

// A project's notes; none when the project is not listed.
std::optional<QString> project_notes(const QString& db_path, const QString& path);

// The two values the table edits in place.
enum class EditedValue { bpm, key };
// The stored value; none when the project is not listed.
std::optional<QString> project_value(const QString& db_path, const QString& path,
                                     EditedValue value);

}  // namespace tracknook::catalogue
