#include "core/database/catalogue_move.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>

#include "core/database/catalogue.h"
#include "core/file_location.h"

namespace tracknook {
namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

[[noreturn]] void fail(const QString& message) {
  throw CatalogueError(message.toStdString());
}

QString native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

// Copies every page of source into the (empty) file at target while holding a read transaction
// on source, so no other connection can commit halfway through.
void backup_pages(const QString& source, const QString& target) {
  try {
    SQLite::Database from(source.toStdString(), SQLite::OPEN_READWRITE, BUSY_TIMEOUT_MS);
    SQLite::Database to(target.toStdString(), SQLite::OPEN_READWRITE, BUSY_TIMEOUT_MS);
    from.exec("BEGIN");
    // The first read takes the shared lock, waiting up to the busy wait for a committing writer.
    from.execAndGet("SELECT COUNT(*) FROM sqlite_master");
    SQLite::Backup backup(to, from);
    const int result = backup.executeStep(-1);
    from.exec("COMMIT");
    if (result != SQLITE_DONE)
      fail(QStringLiteral("The database %1 is busy (%2)")
               .arg(native(source), QString::fromUtf8(sqlite3_errstr(result))));
  } catch (const SQLite::Exception& error) {
    fail(QStringLiteral("Cannot copy the database %1: %2")
             .arg(native(source), QString::fromUtf8(error.what())));
  }
}

void give_file_attributes(const QString& path, const QFileInfo& like) {
  QFile file(path);
  const bool ok = file.open(QIODevice::ReadWrite) &&
                  file.setFileTime(like.lastModified(), QFileDevice::FileModificationTime);
  file.close();
  if (!ok || !file.setPermissions(like.permissions()))
    fail(QStringLiteral("Cannot set the attributes of %1: %2")
             .arg(native(path), file.errorString()));
}

// Prepares a catalogue under a temporary name in target's folder with fill, then renames it to
// target, which must still not exist. The temporary file is removed on any failure.
template <class Fill>
void create_by_rename(const QString& target, Fill&& fill) {
  const QFileInfo info(target);
  QTemporaryFile partial(
      QDir(info.path())
          .filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".XXXXXX")));
  if (!partial.open())
    fail(QStringLiteral("Cannot write in %1: %2").arg(native(info.path()), partial.errorString()));
  partial.close();
  const QString partial_path = partial.fileName();
  fill(partial_path);
  // QFile::rename never replaces an existing file.
  if (!QFile::rename(partial_path, target))
    fail(
        QStringLiteral("Cannot create %1: something appeared there meanwhile").arg(native(target)));
  partial.setAutoRemove(false);
}

}  // namespace

MoveDestination classify_move_destination(const QString& current_path, const QString& new_path) {
  if (same_location(current_path, new_path)) return MoveDestination::same_place;
  // A dangling symbolic link counts as something that exists.
  const QFileInfo info(new_path);
  return info.exists() || info.isSymLink() ? MoveDestination::existing : MoveDestination::free;
}

void copy_catalogue_consistently(const AppConfig& config, const QString& source,
                                 const QString& target) {
  const QFileInfo source_info(source);
  create_by_rename(target, [&](const QString& partial) {
    backup_pages(source, partial);
    init_db(config, partial);
    give_file_attributes(partial, source_info);
  });
}

void move_catalogue(const AppConfig& config, const QString& new_path) {
  const QString current = get_db_path(config);
  const QFileInfo target(new_path);
  if (!QDir().mkpath(target.path()))
    fail(QStringLiteral("Cannot create the folder %1").arg(native(target.path())));

  if (target.exists() || target.isSymLink()) {
    if (target.isDir()) fail(QStringLiteral("%1 is a folder").arg(native(new_path)));
    init_db(config, new_path);
  } else if (QFileInfo(current).isFile()) {
    copy_catalogue_consistently(config, current, new_path);
  } else {
    create_by_rename(new_path, [&](const QString& partial) { init_db(config, partial); });
  }
  set_db_path(config, new_path);
}

}  // namespace tracknook
