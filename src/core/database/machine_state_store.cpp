/*
 * Stores the plugins found installed on this machine, and recomputes for each catalogued project
 * which of its plugins are installed and which samples can be found. store_plugin_inventory
 * rewrites installed_plugins and records the check time in app_preferences.
 * stored_plugin_inventory treats that time row as proof that a check happened, so an empty list
 * after a check differs from no check at all. refresh_machine_states reads the project paths
 * first. For each project it reads the stored rows, decides the new states with no statement
 * running, writes only what differs, and commits once per project.
 */
#include "core/database/machine_state_store.h"

#include <QDateTime>
#include <QStringList>

namespace tracknook {
namespace {

// When the installed plugins were last looked for (seconds since 1970).
const QString INVENTORY_TIME_KEY = QStringLiteral("plugin_inventory_checked_at");

// A NULL column gives nullopt, so an unknown state stays distinct from a stored 0.
std::optional<int> optional_int(SQLite::Statement& statement, int index) {
  if (statement.isColumnNull(index)) return std::nullopt;
  return statement.getColumn(index).getInt();
}

// Gives the stored encoding of project_plugins.installed: unknown is NULL, installed is 1, and any
// other state is 0.
std::optional<int> plugin_flag(PluginState state) {
  if (state == PluginState::unknown) return std::nullopt;
  return state == PluginState::installed ? 1 : 0;
}

std::optional<int> sample_flag(SampleState state) {
  if (state == SampleState::unknown) return std::nullopt;
  return state == SampleState::found ? 1 : 0;
}

// Binds NULL for nullopt, so the written value reads back through optional_int as the same flag.
void bind_flag(SQLite::Statement& statement, int index, std::optional<int> flag) {
  if (flag)
    statement.bind(index, *flag);
  else
    statement.bind(index);
}

}  // namespace

// The time row is written even for an empty list, so a later stored_plugin_inventory returns an
// empty vector rather than nullopt. Rows repeating a (format, match_key, path) key are dropped by
// OR IGNORE.
void store_plugin_inventory(Connection& conn, const std::vector<InstalledPlugin>& plugins) {
  conn.exec("DELETE FROM installed_plugins");
  conn.exec("INSERT OR REPLACE INTO app_preferences (key, value) VALUES (?, ?)", INVENTORY_TIME_KEY,
            QString::number(QDateTime::currentSecsSinceEpoch()));
  SQLite::Statement insert = conn.prepare(
      "INSERT OR IGNORE INTO installed_plugins (format, match_key, path) VALUES (?,?,?)");
  for (const InstalledPlugin& plugin : plugins) {
    insert.reset();
    Connection::bind_all(insert, plugin.format, plugin.match_key, plugin.path);
    insert.exec();
  }
}

std::optional<std::vector<InstalledPlugin>> stored_plugin_inventory(Connection& conn) {
  // Only the time row decides whether a check ever ran; the contents of installed_plugins play no
  // part.
  SQLite::Statement checked = conn.prepare("SELECT 1 FROM app_preferences WHERE key = ?");
  Connection::bind_all(checked, INVENTORY_TIME_KEY);
  if (!checked.executeStep()) return std::nullopt;
  std::vector<InstalledPlugin> plugins;
  SQLite::Statement query =
      conn.prepare("SELECT format, match_key, path FROM installed_plugins ORDER BY rowid");
  while (query.executeStep())
    plugins.push_back({column_text(query, 0), column_text(query, 1), column_text(query, 2)});
  return plugins;
}

int refresh_machine_states(const QString& db_path, const PluginInventory& inventory,
                           const std::function<bool(const QString&)>& is_file,
                           const std::function<bool()>& interrupted) {
  return open_db(db_path, [&](Connection& conn) {
    QStringList projects;
    {
      // All paths are read and this statement is destroyed before any project is written or
      // committed.
      SQLite::Statement query = conn.prepare("SELECT path FROM project_contents ORDER BY path");
      while (query.executeStep())
        projects << column_text(query, 0);
    }
    int changed = 0;
    SQLite::Statement plugins = conn.prepare(
        "SELECT rowid, name, format, installed FROM project_plugins WHERE project_path = ?");
    SQLite::Statement samples = conn.prepare(
        "SELECT rowid, stored_path, resolved_path, found FROM project_samples "
        "WHERE project_path = ?");
    for (const QString& project : projects) {
      // Checked only between projects, so a project already begun is finished and committed, and
      // the return value counts only committed projects.
      if (interrupted()) break;
      struct Change {
        long long rowid;
        std::optional<int> flag;
        QString resolved_path;
      };
      std::vector<Change> plugin_changes;
      std::vector<Change> sample_changes;
      int missing_plugins = 0;
      int missing_samples = 0;
      plugins.reset();
      Connection::bind_all(plugins, project);
      while (plugins.executeStep()) {
        const PluginState state = inventory.state(column_text(plugins, 1), column_text(plugins, 2));
        missing_plugins += state == PluginState::missing ? 1 : 0;
        // Example: stored NULL with the plugin now installed gives nullopt != 1, so the row is
        // queued with flag 1. Missing plugins are counted for every row, changed or not.
        if (plugin_flag(state) != optional_int(plugins, 3))
          plugin_changes.push_back({plugins.getColumn(0).getInt64(), plugin_flag(state), {}});
      }
      plugins.reset();
      struct StoredSample {
        long long rowid;
        QString stored_path;
        QString resolved_path;
        std::optional<int> flag;
      };
      std::vector<StoredSample> stored;
      samples.reset();
      Connection::bind_all(samples, project);
      while (samples.executeStep())
        stored.push_back({samples.getColumn(0).getInt64(), column_text(samples, 1),
                          column_text(samples, 2), optional_int(samples, 3)});
      samples.reset();
      // The disk is looked at with no statement running: no lock is held meanwhile.
      for (const StoredSample& sample : stored) {
        // The resolved path is compared as well, so a sample found in a new place is rewritten
        // even when its found flag stays the same.
        const SampleLocation location = locate_sample(project, sample.stored_path, is_file);
        missing_samples += location.state == SampleState::missing ? 1 : 0;
        if (sample_flag(location.state) != sample.flag || location.path != sample.resolved_path)
          sample_changes.push_back({sample.rowid, sample_flag(location.state), location.path});
      }
      SQLite::Statement counts = conn.prepare(
          "SELECT missing_plugins, missing_samples FROM project_contents WHERE path = ?");
      Connection::bind_all(counts, project);
      // No project_contents row for this path means there are no counts to compare, and the
      // project is skipped without writing.
      if (!counts.executeStep()) continue;
      const bool counts_changed = counts.getColumn(0).getInt() != missing_plugins ||
                                  counts.getColumn(1).getInt() != missing_samples;
      counts.reset();
      // When nothing differs, the project is neither written nor committed, and it does not add to
      // the count.
      if (plugin_changes.empty() && sample_changes.empty() && !counts_changed) continue;
      for (const Change& change : plugin_changes) {
        SQLite::Statement update =
            conn.prepare("UPDATE project_plugins SET installed = ? WHERE rowid = ?");
        bind_flag(update, 1, change.flag);
        update.bind(2, static_cast<int64_t>(change.rowid));
        update.exec();
      }
      for (const Change& change : sample_changes) {
        SQLite::Statement update =
            conn.prepare("UPDATE project_samples SET found = ?, resolved_path = ? WHERE rowid = ?");
        bind_flag(update, 1, change.flag);
        update.bind(2, change.resolved_path.toStdString());
        update.bind(3, static_cast<int64_t>(change.rowid));
        update.exec();
      }
      // The counts are rewritten for every project that reaches here, even when only rows changed.
      conn.exec(
          "UPDATE project_contents SET missing_plugins = ?, missing_samples = ? WHERE path = ?",
          missing_plugins, missing_samples, project);
      conn.commit();  // one project per transaction
      ++changed;
    }
    return changed;
  });
}

}  // namespace tracknook
