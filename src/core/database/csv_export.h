// Writing the whole catalogue to a CSV file for spreadsheets: RFC 4180, UTF-8 without a byte-order
// mark, CR LF after every record, 13 English columns and
// four counts of plugins and samples, newest project first.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QIODevice;

namespace tracknook {

// The header record's column names, in order.
extern const QStringList CSV_COLUMNS;

// One field as written. A NULL value is an empty field. A text that a spreadsheet would run as a
// formula (one beginning with "=", "+", "-", "@", a tab or a carriage return) gets a leading "'",
// except the placeholder "-" and plain numbers. The field is quoted only when it holds a comma, a
// double quote, a CR or an LF, with every double quote doubled.
QByteArray csv_field(const std::optional<QString>& value);

// The fields joined by commas and ended by CR LF.
QByteArray csv_record(const QList<std::optional<QString>>& fields);

// Writes the header and every project of the catalogue at db_path to out. Throws
// std::runtime_error when the catalogue cannot be read or out cannot be written.
void write_catalogue_csv(const QString& db_path, QIODevice& out);

// Exports the catalogue at db_path to target. Refuses the catalogue itself and its side files. A
// regular (or new) target is written through a temporary file renamed into place at the end, so a
// failed export leaves an earlier file as it was; any other kind of target (a device) is written
// directly. Throws std::runtime_error with a description the user can read.
void export_catalogue_csv(const QString& db_path, const QString& target);

// path with ".csv" added when its file name has no suffix.
QString with_csv_suffix(const QString& path);

}  // namespace tracknook
