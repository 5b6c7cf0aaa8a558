/*
 * Lists, adds and removes the scan roots that the folders dialog shows, each inside its own
 * open_db call. Removal delegates to tracknook::remove_scan_root, which also forgets the root's
 * projects.
 */
#include "core/database/scan_paths.h"

#include "core/database/connection.h"
#include "core/database/scan_root.h"

namespace tracknook::catalogue {

QStringList scan_roots(const QString& db_path) {
  return open_db(db_path, [](Connection& conn) {
    QStringList roots;
    SQLite::Statement query = conn.prepare("SELECT path FROM scan_paths");
    while (query.executeStep())
      roots << column_text(query, 0);
    return roots;
  });
}

void add_scan_root(const QString& db_path, const QString& root) {
  open_db(db_path, [&](Connection& conn) {
    // `last_scan` 0 marks a root that was never synchronised; OR IGNORE leaves an existing row
    // untouched.
    conn.exec("INSERT OR IGNORE INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
  });
}

void remove_scan_root(const QString& db_path, const QString& root) {
  open_db(db_path, [&](Connection& conn) { tracknook::remove_scan_root(conn, root); });
}

}  // namespace tracknook::catalogue
