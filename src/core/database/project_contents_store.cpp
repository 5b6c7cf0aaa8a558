/*
 * Creates and upgrades the tables that record what each project holds, and writes and reads one
 * project's contents across them. Each upgrade step uses IF NOT EXISTS or a column check, so
 * running it again changes nothing. contents_candidates pairs every project with the stamp of its
 * last read, for a caller to compare with the file as it is now. write_project_contents replaces a
 * project's rows in all three tables, and project_contents_row reads them back into the same
 * ContentsRow. Plugin and sample states are stored as nullable integers: NULL for unknown, 1 for
 * installed or found, 0 for missing.
 */
#include "core/database/project_contents_store.h"

namespace tracknook {
namespace {

// The statements run in array order. The trigger is attached to projects, so that table must
// already exist. The cleanup deletes come after the trigger is created.
constexpr const char* CONTENTS_STATEMENTS[] = {
    "CREATE TABLE IF NOT EXISTS project_contents ("
    "path TEXT PRIMARY KEY, status TEXT NOT NULL, version TEXT NOT NULL DEFAULT '', "
    "time_signature TEXT NOT NULL DEFAULT '', length_beats REAL, length_seconds REAL, "
    "tempo REAL, tempo_automated INTEGER NOT NULL DEFAULT 0, title TEXT NOT NULL DEFAULT '', "
    "notes TEXT NOT NULL DEFAULT '', plugins_readable INTEGER NOT NULL DEFAULT 1, "
    "truncated INTEGER NOT NULL DEFAULT 0, read_at REAL NOT NULL, file_size INTEGER NOT NULL, "
    "file_mtime REAL NOT NULL)",
    "CREATE TABLE IF NOT EXISTS project_plugins ("
    "project_path TEXT NOT NULL, name TEXT NOT NULL, vendor TEXT NOT NULL, "
    "format TEXT NOT NULL, instances INTEGER NOT NULL, "
    "PRIMARY KEY (project_path, name, vendor, format))",
    "CREATE TABLE IF NOT EXISTS project_samples ("
    "project_path TEXT NOT NULL, stored_path TEXT NOT NULL, resolved_path TEXT NOT NULL, "
    "size INTEGER, PRIMARY KEY (project_path, stored_path))",
    "CREATE INDEX IF NOT EXISTS project_plugins_name ON project_plugins(name, vendor)",
    // A trigger rather than foreign keys: it holds whichever code deletes a project, with no
    // connection setting to forget.
    "CREATE TRIGGER IF NOT EXISTS project_contents_leave AFTER DELETE ON projects BEGIN "
    "DELETE FROM project_contents WHERE path = OLD.path; "
    "DELETE FROM project_plugins WHERE project_path = OLD.path; "
    "DELETE FROM project_samples WHERE project_path = OLD.path; END",
    // Rows of projects that left before the trigger existed.
    "DELETE FROM project_contents WHERE path NOT IN (SELECT path FROM projects)",
    "DELETE FROM project_plugins WHERE project_path NOT IN (SELECT path FROM projects)",
    "DELETE FROM project_samples WHERE project_path NOT IN (SELECT path FROM projects)",
};

// What the later step adds: the states of plugins and samples on this machine (NULL: unknown) and
// each project's missing counts, so the table can mark and filter projects without counting.
constexpr const char* MACHINE_STATE_COLUMNS[][3] = {
    {"project_plugins", "installed", "INTEGER"},
    {"project_samples", "found", "INTEGER"},
    {"project_contents", "missing_plugins", "INTEGER NOT NULL DEFAULT 0"},
    {"project_contents", "missing_samples", "INTEGER NOT NULL DEFAULT 0"},
};

bool has_column(Connection& conn, const char* table, const char* column) {
  SQLite::Statement info = conn.prepare(std::string("PRAGMA table_info(") + table + ")");
  while (info.executeStep())
    if (column_text(info, 1) == QLatin1StringView(column)) return true;
  return false;
}

// An unknown state binds NULL; a known one binds 1 or 0.
void bind_state(SQLite::Statement& statement, int index, bool known, bool yes) {
  if (known)
    statement.bind(index, yes ? 1 : 0);
  else
    statement.bind(index);
}

void bind_optional(SQLite::Statement& statement, int index, std::optional<double> value) {
  if (value)
    statement.bind(index, *value);
  else
    statement.bind(index);
}

std::optional<double> optional_real(SQLite::Statement& statement, int index) {
  if (statement.isColumnNull(index)) return std::nullopt;
  return statement.getColumn(index).getDouble();
}

}  // namespace

void add_project_contents_tables(Connection& conn) {
  for (const char* statement : CONTENTS_STATEMENTS)
    conn.database().exec(statement);
}

// Only the columns that are absent are added. The installed_plugins primary key is the key that
// INSERT OR IGNORE in store_plugin_inventory deduplicates on.
void add_machine_state_tables(Connection& conn) {
  for (const auto& [table, column, type] : MACHINE_STATE_COLUMNS)
    if (!has_column(conn, table, column))
      conn.database().exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " +
                           type);
  conn.database().exec(
      "CREATE TABLE IF NOT EXISTS installed_plugins (format TEXT NOT NULL, match_key TEXT NOT "
      "NULL, path TEXT NOT NULL, PRIMARY KEY (format, match_key, path))");
}

// Only missing plugins are counted, not unknown ones. Example: missing, installed and unknown give
// 1.
int ContentsRow::missing_plugins() const {
  int count = 0;
  for (const PluginRow& plugin : plugins)
    count += plugin.state == PluginState::missing ? 1 : 0;
  return count;
}

int ContentsRow::missing_samples() const {
  int count = 0;
  for (const SampleRow& sample : samples)
    count += sample.state == SampleState::missing ? 1 : 0;
  return count;
}

// The LEFT JOIN keeps projects that were never read. file_size is NOT NULL in project_contents, so
// a NULL in column 2 can only mean there is no contents row.
std::vector<ContentsCandidate> contents_candidates(Connection& conn) {
  SQLite::Statement query = conn.prepare(
      "SELECT p.path, p.daw, c.file_size, c.file_mtime FROM projects p "
      "LEFT JOIN project_contents c ON c.path = p.path ORDER BY p.path");
  std::vector<ContentsCandidate> candidates;
  while (query.executeStep()) {
    ContentsCandidate candidate{column_text(query, 0), column_text(query, 1), std::nullopt};
    if (!query.isColumnNull(2))
      candidate.read_stamp =
          ContentsFileStamp{query.getColumn(2).getInt64(), query.getColumn(3).getDouble()};
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

bool write_project_contents(Connection& conn, const ContentsRow& row) {
  // The first statement writes, so the transaction takes the write lock through the busy wait:
  // a read first would hold a shared lock that SQLite cannot upgrade while another connection
  // writes (it answers "database is locked" at once), and the check below sees the project as
  // it is when the write commits.
  conn.exec("DELETE FROM project_plugins WHERE project_path = ?", row.path);
  conn.exec("DELETE FROM project_samples WHERE project_path = ?", row.path);
  {
    SQLite::Statement exists = conn.prepare("SELECT 1 FROM projects WHERE path = ?");
    Connection::bind_all(exists, row.path);
    // On false, only the two deletes have run; the contents row is untouched.
    if (!exists.executeStep()) return false;
  }
  // OR REPLACE swaps the whole row keyed by path. The stored missing counts come from the row's
  // states, not from the caller.
  SQLite::Statement contents = conn.prepare(
      "INSERT OR REPLACE INTO project_contents (path, status, version, time_signature, "
      "length_beats, length_seconds, tempo, tempo_automated, title, notes, plugins_readable, "
      "truncated, read_at, file_size, file_mtime, missing_plugins, missing_samples) "
      "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  // This fills the first four placeholders. The explicit binds continue at 5, and they must follow
  // the column list in this order.
  Connection::bind_all(contents, row.path, row.status, row.version, row.time_signature);
  bind_optional(contents, 5, row.length_beats);
  bind_optional(contents, 6, row.length_seconds);
  bind_optional(contents, 7, row.tempo);
  contents.bind(8, row.tempo_automated ? 1 : 0);
  contents.bind(9, row.title.toStdString());
  contents.bind(10, row.notes.toStdString());
  contents.bind(11, row.plugins_readable ? 1 : 0);
  contents.bind(12, row.truncated ? 1 : 0);
  contents.bind(13, row.read_at);
  contents.bind(14, static_cast<int64_t>(row.stamp.size));
  contents.bind(15, row.stamp.mtime);
  contents.bind(16, row.missing_plugins());
  contents.bind(17, row.missing_samples());
  contents.exec();
  SQLite::Statement plugin = conn.prepare(
      "INSERT OR IGNORE INTO project_plugins (project_path, name, vendor, format, instances, "
      "installed) VALUES (?,?,?,?,?,?)");
  // The statement is reset before each rebind. OR IGNORE drops a later plugin with the same name,
  // vendor and format, keeping the first one's instances and state.
  for (const PluginRow& p : row.plugins) {
    plugin.reset();
    Connection::bind_all(plugin, row.path, p.name, p.vendor, p.format, p.instances);
    bind_state(plugin, 6, p.state != PluginState::unknown, p.state == PluginState::installed);
    plugin.exec();
  }
  SQLite::Statement sample = conn.prepare(
      "INSERT OR IGNORE INTO project_samples (project_path, stored_path, resolved_path, size, "
      "found) VALUES (?,?,?,?,?)");
  for (const SampleRow& s : row.samples) {
    sample.reset();
    Connection::bind_all(sample, row.path, s.stored_path, s.resolved_path);
    // An unknown size is stored as NULL, and project_contents_row maps it back to nullopt.
    if (s.size)
      sample.bind(4, static_cast<int64_t>(*s.size));
    else
      sample.bind(4);
    bind_state(sample, 5, s.state != SampleState::unknown, s.state == SampleState::found);
    sample.exec();
  }
  return true;
}

std::optional<ContentsRow> project_contents_row(Connection& conn, const QString& path) {
  SQLite::Statement query = conn.prepare(
      "SELECT status, version, time_signature, length_beats, length_seconds, tempo, "
      "tempo_automated, title, notes, plugins_readable, truncated, read_at, file_size, "
      "file_mtime FROM project_contents WHERE path = ?");
  Connection::bind_all(query, path);
  // No row means the contents were never read, and this holds even when the project itself exists.
  if (!query.executeStep()) return std::nullopt;
  ContentsRow row;
  row.path = path;
  row.status = column_text(query, 0);
  row.version = column_text(query, 1);
  row.time_signature = column_text(query, 2);
  row.length_beats = optional_real(query, 3);
  row.length_seconds = optional_real(query, 4);
  row.tempo = optional_real(query, 5);
  row.tempo_automated = query.getColumn(6).getInt() != 0;
  row.title = column_text(query, 7);
  row.notes = column_text(query, 8);
  row.plugins_readable = query.getColumn(9).getInt() != 0;
  row.truncated = query.getColumn(10).getInt() != 0;
  row.read_at = query.getColumn(11).getDouble();
  row.stamp = {query.getColumn(12).getInt64(), query.getColumn(13).getDouble()};
  // ORDER BY rowid returns the plugins in the order write_project_contents inserted them, because
  // that function deletes the old rows before inserting.
  SQLite::Statement plugins = conn.prepare(
      "SELECT name, vendor, format, instances, installed FROM project_plugins "
      "WHERE project_path = ? ORDER BY rowid");
  Connection::bind_all(plugins, path);
  while (plugins.executeStep())
    row.plugins.push_back({column_text(plugins, 0), column_text(plugins, 1),
                           column_text(plugins, 2), plugins.getColumn(3).getInt(),
                           plugins.isColumnNull(4)              ? PluginState::unknown
                           : plugins.getColumn(4).getInt() != 0 ? PluginState::installed
                                                                : PluginState::missing});
  SQLite::Statement samples = conn.prepare(
      "SELECT stored_path, resolved_path, size, found FROM project_samples "
      "WHERE project_path = ? ORDER BY rowid");
  Connection::bind_all(samples, path);
  while (samples.executeStep()) {
    SampleRow sample{column_text(samples, 0), column_text(samples, 1), std::nullopt};
    if (!samples.isColumnNull(2)) sample.size = samples.getColumn(2).getInt64();
    // This mirrors bind_state: NULL reads as unknown, nonzero as found, and zero as missing.
    sample.state = samples.isColumnNull(3)              ? SampleState::unknown
                   : samples.getColumn(3).getInt() != 0 ? SampleState::found
                                                        : SampleState::missing;
    row.samples.push_back(std::move(sample));
  }
  return row;
}

}  // namespace tracknook
