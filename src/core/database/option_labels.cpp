/*
 * Keeps the ordered status and type label lists in option_labels, and key/value preferences in
 * app_preferences. Every write replaces a category's whole list after normalising it, so
 * sort_order is always 0..n-1. Two steps run at init. A one-time migration, marked by a preference
 * key, renames Produced and Collab in projects and in the stored lists. A seeding step fills each
 * category that has no rows from the defaults plus the values projects already use.
 */
#include "core/database/option_labels.h"

#include <QSet>
#include <stdexcept>

#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/unicode_text.h"

namespace tracknook {
namespace {

// A stored list that begins with exactly these entries is treated as untouched defaults and is
// swapped for the current defaults.
const QStringList OLD_DEFAULT_STATUS_OPTIONS = {"Demo",     "Creating",  "Produced",
                                                "Mixing",   "Mastering", "Release Prep",
                                                "Released", "Archived",  "Deleted"};
const QStringList OLD_DEFAULT_TYPE_OPTIONS = {"Personal",   "Client",   "Collab", "Remix",
                                              "Commission", "Album/EP", "Other"};

// replaced and replacement form the single rename applied to a stored list that does not begin
// with the old defaults.
struct Category {
  const char* name;
  const char* column;  // the column of projects that holds the category's values
  const QStringList& defaults;
  const QStringList& old_defaults;
  const char* replaced;
  const char* replacement;
};

const Category STATUS{"status",   "tag",      DEFAULT_STATUS_OPTIONS, OLD_DEFAULT_STATUS_OPTIONS,
                      "Produced", "Producing"};
const Category CONTEXT{"type",   "project_type", DEFAULT_TYPE_OPTIONS, OLD_DEFAULT_TYPE_OPTIONS,
                       "Collab", "Collaboration"};

// Only these two names are accepted, and the check runs before any database is opened.
void check_category(const QString& category) {
  if (category != u"status" && category != u"type")
    throw std::invalid_argument(
        QStringLiteral("Unsupported option category: %1").arg(category).toStdString());
}

QStringList read_labels(Connection& conn, const QString& category) {
  SQLite::Statement query =
      conn.prepare("SELECT label FROM option_labels WHERE category = ? ORDER BY sort_order, rowid");
  Connection::bind_all(query, category);
  QStringList labels;
  while (query.executeStep())
    labels << column_text(query, 0);
  return labels;
}

// Deletes the category, then inserts the labels with sort_order equal to their index, so
// read_labels returns them in the order given here.
void write_labels(Connection& conn, const QString& category, const QStringList& labels) {
  conn.exec("DELETE FROM option_labels WHERE category = ?", category);
  SQLite::Statement insert =
      conn.prepare("INSERT INTO option_labels (category, sort_order, label) VALUES (?, ?, ?)");
  for (int i = 0; i < labels.size(); ++i) {
    Connection::bind_all(insert, category, i, labels[i]);
    insert.exec();
    insert.reset();
  }
}

// Distinct values of the category's column that are set, in the order SQLite returns them.
QStringList values_in_use(Connection& conn, const Category& category) {
  // The column name is joined into the SQL text rather than bound, because identifiers cannot be
  // parameters. The shown callers pass only STATUS or CONTEXT.
  const std::string column = category.column;
  SQLite::Statement query =
      conn.prepare("SELECT DISTINCT " + column + " FROM projects WHERE " + column +
                   " IS NOT NULL AND TRIM(" + column + ") != '' AND TRIM(" + column + ") != '-'");
  QStringList values;
  while (query.executeStep())
    values << column_text(query, 0);
  return values;
}

// Example: the nine old status entries followed by "Stems" become the eight current defaults plus
// "Stems", so "Deleted" drops out. The list ["Mixing", "Produced"] becomes ["Mixing",
// "Producing"].
QStringList migrated_labels(const QStringList& stored, const Category& category) {
  if (stored.mid(0, category.old_defaults.size()) == category.old_defaults)
    return category.defaults + stored.mid(category.old_defaults.size());
  QStringList result = stored;
  for (QString& label : result)
    if (label == QLatin1String(category.replaced)) label = QLatin1String(category.replacement);
  return result;
}

}  // namespace

// The folded form is only the key for finding duplicates; the trimmed label is what gets kept.
// Example: [" Demo ", "demo", "-", ""] becomes ["Demo"].
QStringList _normalize_option_labels(const QStringList& labels) {
  QStringList result;
  QSet<QString> seen;
  for (const QString& value : labels) {
    const QString label = trim_unicode_space(value);
    const QString folded = fold_case(label);
    if (label.isEmpty() || label == u"-" || seen.contains(folded)) continue;
    seen.insert(folded);
    result << label;
  }
  return result;
}

// Project values are renamed before values_in_use runs, so an old name cannot come back from the
// projects. A category with no stored labels is left empty here, and _seed_option_labels fills any
// such category. The marker is inserted last.
void _migrate_label_semantics_once(Connection& conn) {
  SQLite::Statement marker =
      conn.prepare("SELECT 1 FROM app_preferences WHERE key = 'label_semantics_v1'");
  if (marker.executeStep()) return;
  conn.exec("UPDATE projects SET tag = 'Producing' WHERE tag = 'Produced'");
  conn.exec("UPDATE projects SET project_type = 'Collaboration' WHERE project_type = 'Collab'");
  for (const Category* category : {&STATUS, &CONTEXT}) {
    const QString name = QLatin1String(category->name);
    const QStringList stored = read_labels(conn, name);
    if (stored.isEmpty()) continue;
    const QStringList result = _normalize_option_labels(migrated_labels(stored, *category) +
                                                        values_in_use(conn, *category));
    write_labels(conn, name, result);
  }
  conn.exec("INSERT INTO app_preferences (key, value) VALUES ('label_semantics_v1', 'true')");
}

// Only a category with no rows is seeded, so an existing list, even one edited by the user, is
// left alone.
void _seed_option_labels(Connection& conn) {
  for (const Category* category : {&STATUS, &CONTEXT}) {
    const QString name = QLatin1String(category->name);
    SQLite::Statement any = conn.prepare("SELECT 1 FROM option_labels WHERE category = ? LIMIT 1");
    Connection::bind_all(any, name);
    if (any.executeStep()) continue;
    write_labels(conn, name,
                 _normalize_option_labels(category->defaults + values_in_use(conn, *category)));
  }
}

QStringList get_option_labels(const AppConfig& config, const QString& category) {
  check_category(category);
  return open_db(get_db_path(config),
                 [&](Connection& conn) { return read_labels(conn, category); });
}

void set_option_labels(const AppConfig& config, const QString& category,
                       const QStringList& labels) {
  check_category(category);
  // A list that normalises to nothing leaves the category with no rows, which _seed_option_labels
  // treats as a category that has not been seeded.
  const QStringList clean = _normalize_option_labels(labels);
  open_db(get_db_path(config), [&](Connection& conn) { write_labels(conn, category, clean); });
}

// The default is returned only when the key has no row; a stored empty value is returned as it is.
std::optional<QString> get_app_preference(const AppConfig& config, const QString& key,
                                          const std::optional<QString>& default_value) {
  return open_db(get_db_path(config), [&](Connection& conn) -> std::optional<QString> {
    SQLite::Statement query = conn.prepare("SELECT value FROM app_preferences WHERE key = ?");
    Connection::bind_all(query, key);
    if (query.executeStep()) return column_text(query, 0);
    return default_value;
  });
}

void set_app_preference(const AppConfig& config, const QString& key, const QString& value) {
  open_db(get_db_path(config), [&](Connection& conn) {
    conn.exec(
        "INSERT INTO app_preferences (key, value) VALUES (?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        key, value);
  });
}

}  // namespace tracknook
