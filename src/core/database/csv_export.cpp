/*
 * Turns the catalogue into CSV bytes. csv_field escapes one value and csv_record joins a row.
 * write_catalogue_csv writes the header, then reads every project joined with its contents row
 * through open_db and writes one record per row. export_catalogue_csv first refuses the catalogue
 * and its side files as a target, then writes either through a QSaveFile or straight into a
 * device.
 */
#include "core/database/csv_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <stdexcept>

#include "core/database/connection.h"
#include "core/file_location.h"

namespace tracknook {
namespace {

// Files SQLite keeps beside a catalogue while it is in use.
const char* const SIDE_FILE_SUFFIXES[] = {"", "-journal", "-wal", "-shm"};

// Example: "=SUM(A1)" and "-x" count as formulas, while "-5", "+3.25" and "" do not. The regular
// expression only exempts plain decimal numbers, so "-1e5" is still prefixed.
bool looks_like_formula(const QString& text) {
  if (text.isEmpty() || text == u"-") return false;
  static const QRegularExpression plain_number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
  const QChar first = text.front();
  return (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
          first == u'\r') &&
         !plain_number.match(text).hasMatch();
}

[[noreturn]] void fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

void write_all(QIODevice& out, const QByteArray& bytes) {
  if (out.write(bytes) != bytes.size()) fail(out.errorString());
}

// The flush makes buffered bytes that the device cannot take fail here rather than pass unnoticed.
void write_and_flush(const QString& db_path, QFileDevice& out) {
  write_catalogue_csv(db_path, out);
  if (!out.flush()) fail(out.errorString());
}

}  // namespace

const QStringList CSV_COLUMNS = {"Favorite",
                                 "DAW",
                                 "Name",
                                 "Folder",
                                 "BPM",
                                 "Detected BPM",
                                 "Key",
                                 "Year",
                                 "Status",
                                 "Context",
                                 "Notes",
                                 "Analyzed Audio",
                                 "Modified",
                                 "Plugins",
                                 "Samples",
                                 "Missing Plugins",
                                 "Missing Samples"};

// The formula prefix is added before quoting, so =a,b becomes "'=a,b" and a"b becomes "a""b".
QByteArray csv_field(const std::optional<QString>& value) {
  if (!value) return {};
  QString text = *value;
  if (looks_like_formula(text)) text.prepend(u'\'');
  QByteArray bytes = text.toUtf8();
  if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n'))
    bytes = '"' + bytes.replace('"', "\"\"") + '"';
  return bytes;
}

QByteArray csv_record(const QList<std::optional<QString>>& fields) {
  QByteArray record;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    record += csv_field(fields[i]);
  }
  return record + "\r\n";
}

void write_catalogue_csv(const QString& db_path, QIODevice& out) {
  QList<std::optional<QString>> header;
  for (const QString& name : CSV_COLUMNS)
    header << name;
  write_all(out, csv_record(header));
  try {
    // The header is already in out when the catalogue fails to open, so a failed export relies on
    // the caller discarding out.
    open_db(db_path, [&](Connection& conn) {
      SQLite::Statement query = conn.prepare(
          "SELECT p.favorite, p.daw, p.name, p.parent, p.bpm, p.detected_bpm, p.key_sig, p.year, "
          "p.tag, p.project_type, p.notes, p.analyzed_audio, "
          "datetime(p.mtime, 'unixepoch', 'localtime'), "
          // The counts stay empty where they are unknown: contents not read (yet), or a DAW
          // whose plugins cannot be read.
          "CASE WHEN c.status = 'read' AND c.plugins_readable THEN (SELECT COUNT(*) FROM "
          "project_plugins pp WHERE pp.project_path = p.path) END, "
          "CASE WHEN c.status = 'read' THEN (SELECT COUNT(*) FROM project_samples ps WHERE "
          "ps.project_path = p.path) END, "
          "CASE WHEN c.status = 'read' AND c.plugins_readable THEN c.missing_plugins END, "
          "CASE WHEN c.status = 'read' THEN c.missing_samples END "
          "FROM projects p LEFT JOIN project_contents c ON c.path = p.path "
          "ORDER BY p.mtime DESC");
      QList<std::optional<QString>> fields;
      while (query.executeStep()) {
        fields.clear();
        // The query yields 17 columns, matching CSV_COLUMNS one for one. Each NULL is kept as
        // nullopt and so becomes an empty field.
        for (int i = 0; i < query.getColumnCount(); ++i) {
          if (query.getColumn(i).isNull())
            fields << std::nullopt;
          else
            fields << column_text(query, i);
        }
        write_all(out, csv_record(fields));
      }
    });
  } catch (const SQLite::Exception& error) {
    // Only SQLite errors are reworded here; a write failure from write_all passes through
    // unchanged.
    fail(QStringLiteral("Cannot read the catalogue %1: %2")
             .arg(QDir::toNativeSeparators(db_path), QString::fromUtf8(error.what())));
  }
}

void export_catalogue_csv(const QString& db_path, const QString& target) {
  // The empty suffix compares target with the catalogue file itself; the others cover the journal,
  // WAL and shared-memory files.
  for (const char* suffix : SIDE_FILE_SUFFIXES) {
    if (same_location(target, db_path + QLatin1String(suffix)))
      fail(QStringLiteral("%1 is the catalogue database itself; choose another file.")
               .arg(QDir::toNativeSeparators(target)));
  }
  const QFileInfo info(target);
  if (info.exists() && !info.isFile() && !info.isDir()) {
    // A device or pipe cannot be replaced by renaming; it is written as it is.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(out.errorString());
    write_and_flush(db_path, out);
    return;
  }
  // QSaveFile writes to a temporary file and replaces target only on commit.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly)) fail(out.errorString());
  try {
    write_and_flush(db_path, out);
  } catch (...) {
    // Cancelling keeps the half-written data from ever replacing an earlier file at target.
    out.cancelWriting();
    throw;
  }
  if (!out.commit()) fail(out.errorString());
}

// Example: "list" becomes "list.csv", while "list.txt" and "backup.tar" stay as they are.
QString with_csv_suffix(const QString& path) {
  return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".csv") : path;
}

}  // namespace tracknook
