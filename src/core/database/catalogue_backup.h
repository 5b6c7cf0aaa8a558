// Daily copies of the catalogue, kept beside it in backups/catalogue-YYYY-MM-DD.db.
#pragma once

#include <QDate>
#include <QString>

namespace tracknook {

// How many daily copies are kept; older ones are removed.
inline constexpr int KEPT_BACKUPS = 7;

// The folder that holds the copies of the catalogue at db_path.
QString backup_folder(const QString& db_path);

enum class BackupOutcome {
  made,          // a new copy was written
  done_today,    // today's copy exists already
  unchanged,     // nothing changed since the newest copy
  no_catalogue,  // there is no catalogue file to copy
};

// Makes today's copy of the catalogue through SQLite's backup API (a consistent snapshot even
// while another connection writes), unless one exists for today or the catalogue has not changed
// since the newest copy; then keeps the newest KEPT_BACKUPS copies. Throws on failure; a copy that
// fails part-way leaves no file under a copy's name.
BackupOutcome backup_catalogue_daily(const QString& db_path, const QDate& today);

}  // namespace tracknook
