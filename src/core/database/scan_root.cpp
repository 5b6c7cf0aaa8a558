/*
 * Finds the stored paths under a scan root by reading a sorted range that starts at the root's
 * text and testing each path with is_under_scan_root. It removes a root by deleting its
 * `scan_paths` row, then each project row under it after DepartureRecorder records it, and finally
 * calls finish once. Analysis history rows are left in place.
 */
#include "core/database/scan_root.h"

#include <QDateTime>
#include <optional>
#include <string_view>

#include "core/database/departed_projects.h"

namespace tracknook {
namespace {

// Every path under root begins with root's text, so in byte order the rows under root form one
// range that starts at root; each row of that range is still checked by the full rule.
std::vector<std::string> paths_under_root(Connection& conn, const char* select_from,
                                          const QString& root) {
  const std::string root_text = root.toStdString();
  std::vector<std::string> paths;
  SQLite::Statement rows = conn.prepare(select_from);
  rows.bind(1, root_text);
  while (rows.executeStep()) {
    const SQLite::Column column = rows.getColumn(0);
    std::string path(static_cast<const char*>(column.getBlob()), size_t(column.getBytes()));
    // In byte order, all paths starting with the root text are contiguous, so the first path that
    // does not start with it ends the range.
    if (!std::string_view(path).starts_with(root_text)) break;
    // With root /m/a, /m/a/x is kept and /m/ab is skipped, but the scan goes on.
    if (is_under_scan_root(QString::fromStdString(path), root)) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace

bool is_under_scan_root(QStringView path, QStringView root, QStringView separators) {
  if (!path.startsWith(root)) return false;
  if (path.size() == root.size()) return true;
  // A root ending in a separator, such as "/m/a/", accepts any path that starts with it. An empty
  // root falls through and accepts paths whose first character is a separator.
  if (!root.isEmpty() && separators.contains(root.back())) return true;
  return separators.contains(path[root.size()]);
}

std::vector<std::string> project_paths_under_root(Connection& conn, const QString& root) {
  return paths_under_root(conn, "SELECT path FROM projects WHERE path >= ? ORDER BY path", root);
}

std::vector<std::string> history_paths_under_root(Connection& conn, const QString& root) {
  return paths_under_root(conn,
                          "SELECT DISTINCT project_path FROM analysis_history "
                          "WHERE project_path >= ? ORDER BY project_path",
                          root);
}

void remove_scan_root(Connection& conn, const QString& root) {
  conn.exec("DELETE FROM scan_paths WHERE path = ?", root);
  // The departure time is in seconds since the epoch, with a fraction.
  DepartureRecorder departures(conn, QDateTime::currentMSecsSinceEpoch() / 1000.0);
  std::optional<SQLite::Statement> remove;
  for (const std::string& path : project_paths_under_root(conn, root)) {
    departures.record(path);
    // The DELETE is prepared only when a path was found, and then reused for every path.
    if (!remove) remove.emplace(conn.prepare("DELETE FROM projects WHERE path = ?"));
    remove->reset();
    remove->bind(1, path);
    remove->exec();
  }
  // Called once, after every departing path has been recorded.
  departures.finish();
}

}  // namespace tracknook
