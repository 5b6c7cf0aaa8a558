#include "core/database/catalogue_backup.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace tracknook {
namespace {

const QString PREFIX = QStringLiteral("catalogue-");
const QString SUFFIX = QStringLiteral(".db");
// The catalogue's change counter when the newest copy was made.
const QString LAST_COPY_MARKER = QStringLiteral("last-backup-counter");
constexpr int BUSY_TIMEOUT_MS = 5000;

// The file change counter of an SQLite file's header (4 bytes, big-endian, at offset 24), which
// every committed write in rollback-journal mode increments; none for a file too short to hold it.
std::optional<quint32> change_counter(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray header = file.read(28);
  if (header.size() < 28) return std::nullopt;
  quint32 counter = 0;
  for (int i = 24; i < 28; ++i)
    counter = (counter << 8) | static_cast<unsigned char>(header[i]);
  return counter;
}

// Copy names sort by date, as they are named by it.
QStringList copies_newest_first(const QDir& folder) {
  return folder.entryList(
      {PREFIX + QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]") + SUFFIX}, QDir::Files,
      QDir::Name | QDir::Reversed);
}

void copy_through_backup_api(const QString& db_path, const QString& target) {
  const QString partial = target + QStringLiteral(".partial");
  QFile::remove(partial);
  try {
    SQLite::Database source(db_path.toStdString(), SQLite::OPEN_READONLY, BUSY_TIMEOUT_MS);
    SQLite::Database destination(partial.toStdString(),
                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Backup backup(destination, source);
    // All pages in one step: a writer that commits meanwhile cannot make the copy restart.
    const int result = backup.executeStep(-1);
    if (result != SQLITE_DONE)
      throw std::runtime_error(std::string("the catalogue was busy: ") + sqlite3_errstr(result));
  } catch (...) {
    QFile::remove(partial);
    throw;
  }
  if (!QFile::rename(partial, target)) {
    QFile::remove(partial);
    throw std::runtime_error("cannot name the copy " + target.toStdString());
  }
}

}  // namespace

QString backup_folder(const QString& db_path) {
  return QDir(QFileInfo(db_path).absolutePath()).filePath(QStringLiteral("backups"));
}

BackupOutcome backup_catalogue_daily(const QString& db_path, const QDate& today) {
  if (!QFileInfo(db_path).isFile()) return BackupOutcome::no_catalogue;
  const QString folder_path = backup_folder(db_path);
  if (!QDir().mkpath(folder_path))
    throw std::runtime_error("cannot create the folder " + folder_path.toStdString());
  const QDir folder(folder_path);
  const QString target =
      folder.filePath(PREFIX + today.toString(QStringLiteral("yyyy-MM-dd")) + SUFFIX);
  if (QFileInfo::exists(target)) return BackupOutcome::done_today;

  const std::optional<quint32> counter = change_counter(db_path);
  QFile marker(folder.filePath(LAST_COPY_MARKER));
  if (counter && !copies_newest_first(folder).isEmpty() && marker.open(QIODevice::ReadOnly)) {
    const bool same = marker.readAll().trimmed() == QByteArray::number(*counter);
    marker.close();
    if (same) return BackupOutcome::unchanged;
  }

  copy_through_backup_api(db_path, target);
  if (counter && marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    marker.write(QByteArray::number(*counter));
    marker.close();
  }
  const QStringList copies = copies_newest_first(folder);
  for (qsizetype i = KEPT_BACKUPS; i < copies.size(); ++i)
    QFile::remove(folder.filePath(copies[i]));
  return BackupOutcome::made;
}

}  // namespace tracknook
