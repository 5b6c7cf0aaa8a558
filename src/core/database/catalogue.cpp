/*
 * Locates the catalogue file and brings its schema and data up to date. get_db_path resolves the
 * path once per edition: from the settings store or, when none is stored, from an older edition's
 * catalogue copied under this edition's file name, else the documents-folder default. init_db
 * opens that file and runs every upgrade step on one connection.
 */
#include "core/database/catalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <utility>

#include "core/database/catalogue_schema.h"
#include "core/database/connection.h"
#include "core/database/option_labels.h"
#include "core/database/project_contents_store.h"
#include "core/database/waveform_store.h"
#include "core/version.h"

namespace tracknook {
namespace {

// settings_key -> catalogue path, so each edition's store is read once per process.
QHash<QString, QString>& path_cache() {
  // Built on first use and shared by the whole process; set_db_path overwrites an entry and
  // reset_db_path_cache empties it.
  static QHash<QString, QString> cache;
  return cache;
}

const QString DB_PATH_KEY = QStringLiteral("db_path");

QString _documents_dir() {
  // On Windows the system's documents location is preferred; elsewhere, or when it is empty,
  // ~/Documents is used.
  if (IS_WINDOWS) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) return documents;
  }
  return QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
}

QString home_documents_dir() {
  return QDir(QDir::homePath()).filePath(QStringLiteral("Documents"));
}

// Plain normalisation to an absolute path: "~" expanded, links not resolved.
QString absolute_path(QString path) {
  // Only "~" alone or followed by a separator is expanded: "~/music.db" becomes the home folder
  // plus "/music.db", while "~other" stays relative to the current folder.
  if (path == u"~" || path.startsWith(QStringLiteral("~/")) ||
      (IS_WINDOWS && path.startsWith(QStringLiteral("~\\"))))
    path = QDir::homePath() + path.mid(1);
  return QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
}

void make_folder(const QString& folder) {
  if (!QDir().mkpath(folder))
    throw CatalogueError(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
}

// Copies source to target with its times and permission bits, the owner's read and write added so
// that a read-only older catalogue becomes one the program can use. The copy is made under a
// temporary name beside the target and renamed at the end, so a copy that fails part-way never
// leaves a file that a later start would take as the catalogue.
void copy_catalogue(const QString& source, const QString& target) {
  const QString partial = target + QStringLiteral(".importing");
  // A partial copy left by an earlier failed import is removed first, since QFile::copy will not
  // overwrite an existing file.
  QFile::remove(partial);
  QFile in(source);
  if (!in.copy(partial)) {
    QFile::remove(partial);
    throw CatalogueError(QStringLiteral("Cannot copy %1 to %2: %3")
                             .arg(source, target, in.errorString())
                             .toStdString());
  }
  const QFileInfo info(source);
  QFile out(partial);
  // The times are set through a writable handle, before the final bits.
  bool ok = out.setPermissions(info.permissions() | QFileDevice::WriteOwner) &&
            out.open(QIODevice::ReadWrite) &&
            out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime) &&
            out.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
  out.close();
  // The final bits are the source's with the owner's read and write added; a failure in any
  // earlier step still reaches the removal below.
  ok = ok &&
       out.setPermissions(info.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Qt's own rename, so the names reach the system in the encoding QFile uses everywhere else.
  if (!ok || !QFile::rename(partial, target)) {
    // On any failure the partial file is removed; QFile::rename also fails, rather than replacing
    // it, when the target already exists.
    QFile::remove(partial);
    throw CatalogueError(QStringLiteral("Cannot copy %1 to %2").arg(source, target).toStdString());
  }
}

QString _migrate_legacy_db_path(const AppConfig& config, const QString& default_path) {
  // An existing default catalogue wins, so an import happens only while the default file is
  // absent.
  if (QFileInfo(default_path).isFile()) return default_path;
  // Sources are tried in the order of legacy_database_sources; the first one with an existing
  // catalogue is used.
  for (const LegacyDatabaseSource& source : config.legacy_database_sources) {
    const QString relative = source.folder_name + u'/' + source.file_name;
    const QStringList candidates = {QDir(_documents_dir()).filePath(relative),
                                    QDir(home_documents_dir()).filePath(relative)};
    // The older edition's default is the first candidate that exists, else the system-documents
    // one.
    QString legacy_default = candidates.first();
    for (const QString& candidate : candidates) {
      if (QFileInfo(candidate).isFile()) {
        legacy_default = candidate;
        break;
      }
    }
    const QSettings store(QString::fromLatin1(SETTINGS_ORGANIZATION), source.settings_key);
    // An older settings store without a path falls back to that default, so a catalogue at the
    // default place is found too.
    const QString stored = store.value(DB_PATH_KEY, legacy_default).toString();
    if (stored.isEmpty() || !QFileInfo(stored).isFile()) continue;

    const QString old_path = absolute_path(stored);
    // An older catalogue at its edition's default is copied to this edition's default; one the
    // user had moved is copied beside itself under this edition's file name, e.g.
    // D:/Music/studio_lite.db to D:/Music/studio_standard.db.
    const QString target = old_path == absolute_path(legacy_default)
                               ? default_path
                               : QDir(QFileInfo(old_path).path()).filePath(config.db_filename);
    // When that target is the old file itself, it is used in place without copying.
    if (absolute_path(target) == old_path) return old_path;
    make_folder(QFileInfo(target).path());
    if (!QFileInfo::exists(target)) copy_catalogue(old_path, target);
    return target;
  }
  return default_path;
}

void _ensure_column(Connection& conn, const char* table, const char* column,
                    const char* column_type, const char* default_value) {
  // Column 1 of table_info is the column name; a column that is already present returns before the
  // ALTER.
  SQLite::Statement info = conn.prepare(std::string("PRAGMA table_info(") + table + ")");
  while (info.executeStep())
    if (column_text(info, 1) == QLatin1String(column)) return;
  // SQLite adds a NOT NULL column only with a default, which also fills the existing rows.
  conn.database().exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " " +
                       column_type + " NOT NULL DEFAULT " + default_value);
}

void _normalize_blank_values(Connection& conn) {
  for (const char* column : {"tag", "bpm", "key_sig", "project_type"}) {
    conn.exec(std::string("UPDATE projects SET ") + column + " = '-' WHERE " + column +
              " IS NULL OR TRIM(" + column + ") = ''");
  }
}

void _migrate_legacy_tags(Connection& conn) {
  // Pairs run one after another; a pair that maps a status to itself, as Demo does, changes
  // nothing.
  for (const auto& [old_status, new_status] : LEGACY_STATUS_MAP)
    conn.exec("UPDATE projects SET tag = ? WHERE tag = ?", new_status, old_status);
}

void _restore_accidental_defaults_once(Connection& conn, const AppConfig& config) {
  QSettings store(QString::fromLatin1(SETTINGS_ORGANIZATION), config.settings_key);
  // The markers live in this edition's per-user settings, not in the catalogue, so each step runs
  // once per settings store, whichever catalogue is open.
  const auto done = [&](const char* marker) { return store.value(marker).toString() == u"true"; };
  if (!done("status_type_restore_v1_done")) {
    conn.exec("UPDATE projects SET tag = '-' WHERE tag = 'Demo'");
    conn.exec("UPDATE projects SET project_type = '-' WHERE project_type = 'Personal'");
    store.setValue("status_type_restore_v1_done", "true");
  }
  if (!done("status_type_restore_v2_done")) {
    conn.exec("UPDATE projects SET project_type = '-' WHERE project_type = 'Personal'");
    store.setValue("status_type_restore_v2_done", "true");
  }
  store.sync();
}

void _create_tables(Connection& conn, const AppConfig&) {
  for (const char* statement : TABLE_STATEMENTS)
    conn.database().exec(statement);
}

void _add_columns(Connection& conn, const AppConfig&) {
  for (const AddedColumn& added : ADDED_COLUMNS)
    _ensure_column(conn, added.table, added.column, added.type, added.default_value);
}

void _create_indexes(Connection& conn, const AppConfig&) {
  for (const char* statement : INDEX_STATEMENTS)
    conn.database().exec(statement);
}

// The start-up upgrades, in order. Each is idempotent (guarded by the schema it finds or by a
// marker), so every start runs them all; append new steps at the end. Table, column and index
// creations take effect at once; the data changes form one transaction.
using UpgradeStep = void (*)(Connection&, const AppConfig&);
const UpgradeStep UPGRADE_STEPS[] = {
    _create_tables,
    _add_columns,
    _create_indexes,
    [](Connection& conn, const AppConfig&) { _normalize_blank_values(conn); },
    [](Connection& conn, const AppConfig&) { _migrate_legacy_tags(conn); },
    _restore_accidental_defaults_once,
    [](Connection& conn, const AppConfig&) { _migrate_label_semantics_once(conn); },
    [](Connection& conn, const AppConfig&) { _seed_option_labels(conn); },
    [](Connection& conn, const AppConfig&) { add_project_contents_tables(conn); },
    [](Connection& conn, const AppConfig&) { add_waveform_table(conn); },
    [](Connection& conn, const AppConfig&) { add_machine_state_tables(conn); },
};

}  // namespace

const std::vector<std::pair<QString, QString>> LEGACY_STATUS_MAP = {
    {"None", "-"},    {"Creation", "Creating"}, {"Production", "Producing"},
    {"Demo", "Demo"}, {"Client", "Producing"},  {"Others", "-"},
};

QString get_db_path(const AppConfig& config) {
  // A cached path is returned without reading the settings store, even if the file has since gone.
  if (const auto cached = path_cache().constFind(config.settings_key);
      cached != path_cache().constEnd())
    return *cached;
  const QString default_folder = QDir(_documents_dir()).filePath(config.data_folder_name);
  make_folder(default_folder);
  QSettings store(QString::fromLatin1(SETTINGS_ORGANIZATION), config.settings_key);
  QString path = store.value(DB_PATH_KEY).toString();
  // Only an empty stored path starts the legacy search; its result is stored, so the search runs
  // once per settings store.
  if (path.isEmpty()) {
    path = _migrate_legacy_db_path(config, QDir(default_folder).filePath(config.db_filename));
    store.setValue(DB_PATH_KEY, path);
  }
  path_cache().insert(config.settings_key, path);
  return path;
}

void set_db_path(const AppConfig& config, const QString& new_path) {
  QSettings store(QString::fromLatin1(SETTINGS_ORGANIZATION), config.settings_key);
  store.setValue(DB_PATH_KEY, new_path);
  // The cache is updated along with the store, so the next get_db_path returns new_path at once.
  path_cache().insert(config.settings_key, new_path);
}

void reset_db_path_cache() {
  path_cache().clear();
}

void init_db(const AppConfig& config) {
  init_db(config, get_db_path(config));
}

void init_db(const AppConfig& config, const QString& path) {
  // The catalogue's folder is created first, so the parent exists before the file is opened.
  make_folder(QFileInfo(path).path());
  try {
    open_db(path, [&](Connection& conn) {
      // Steps run in array order on the one connection, so later steps can rely on the tables,
      // columns and indexes that earlier ones made.
      for (const UpgradeStep step : UPGRADE_STEPS)
        step(conn, config);
    });
  } catch (const SQLite::Exception& error) {
    // Only SQLite::Exception is wrapped here, with the path in native form.
    throw CatalogueError(QStringLiteral("Cannot open the catalogue %1: %2")
                             .arg(QDir::toNativeSeparators(path), QString::fromUtf8(error.what()))
                             .toStdString());
  }
}

}  // namespace tracknook
