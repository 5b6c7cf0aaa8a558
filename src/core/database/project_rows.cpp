/*
 * Reads projects for the window. read_project_rows first turns each plugin term of the search into
 * a JSON list of matching plugin names. It then builds a listing query whose values are all bound,
 * reports catalogue-wide counts, and steps through the listing. It fills one reused ProjectRow per
 * step and applies the search operators and free text in C++ before handing the row on.
 * SharedTexts converts each repeated column text once per read. The smaller readers each fetch one
 * row by path and return none when it is absent.
 */
#include "core/database/project_rows.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <string>
#include <vector>

#include "core/database/connection.h"
#include "core/daw_registry.h"
#include "core/search_query.h"
#include "core/search_text.h"

namespace tracknook::catalogue {
namespace {

// Texts that many rows share (DAW keys, labels, years, BPM and key values, folder names) are
// converted once per read and then shared by every row that holds them.
class SharedTexts {
 public:
  // Looks the raw bytes up without copying them. On a miss it stores a deep copy as the key,
  // because the raw bytes belong to the statement and change on the next step. A null pointer
  // (NULL or zero-length value) is replaced by an empty literal, so such values share one empty
  // string.
  QString get(SQLite::Statement& statement, int index) {
    const SQLite::Column column = statement.getColumn(index);
    const auto* bytes = static_cast<const char*>(column.getBlob());
    const int size = column.getBytes();
    const QByteArray key = QByteArray::fromRawData(bytes ? bytes : "", size);
    auto found = texts_.constFind(key);
    if (found == texts_.constEnd())
      found = texts_.insert(QByteArray(key.constData(), size), QString::fromUtf8(key));
    return *found;
  }

 private:
  QHash<QByteArray, QString> texts_;
};

// The first 16 characters of the local date-time text: year-month-day hours:minutes.
QString minute_text(SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  const auto* bytes = static_cast<const char*>(column.getBlob());
  // Text shorter than 16 bytes is kept whole, and a NULL time gives an empty string. For example,
  // "2024-03-05 14:07:33" becomes "2024-03-05 14:07".
  return bytes ? QString::fromUtf8(bytes, std::min(column.getBytes(), 16)) : QString();
}

// The column a quick filter compares; fixed names only.
const char* quick_filter_column(QuickFilter quick) {
  // QuickFilter::none gives nullptr, so listing_sql adds no condition for it.
  switch (quick) {
    case QuickFilter::daw:
      return "p.daw";
    case QuickFilter::status:
      return "p.tag";
    case QuickFilter::context:
      return "p.project_type";
    case QuickFilter::none:
      break;
  }
  return nullptr;
}

// The listing query: fixed text only; the search term and the filter value are bound.
std::string listing_sql(const ProjectFilter& filter, const std::vector<QString>& plugin_names,
                        std::vector<QString>& parameters) {
  // The column order fixes the indexes read in read_project_rows. The LEFT JOIN keeps projects
  // whose contents were never read, with their `c` columns NULL.
  std::string sql =
      "SELECT p.favorite, p.daw, p.name, p.parent, p.bpm, p.key_sig, p.year, p.tag, "
      "p.project_type, datetime(p.mtime, 'unixepoch', 'localtime'), p.path, p.analyzed_audio, "
      "p.notes, c.version, c.tempo, c.missing_plugins, c.missing_samples, p.analysis_error "
      "FROM projects p LEFT JOIN project_contents c ON c.path = p.path";
  std::vector<std::string> conditions;
  // Values are pushed in the order their `?` appear (quick filter first, then one per plugin
  // term); read_project_rows binds them from 1 in that order.
  if (const char* column = quick_filter_column(filter.quick)) {
    conditions.push_back(std::string(column) + " = ?");
    parameters.push_back(filter.quick_value);
  }
  if (filter.favorites_only) conditions.push_back("p.favorite = 1");
  // There is one EXISTS per plugin term, so a project must use a matching plugin for every term. A
  // term that matched no name binds "[]" and excludes every row.
  for (const QString& names : plugin_names) {
    conditions.push_back(
        // "+" keeps SQLite from looking up every listed name in every project: it walks the
        // project's own few plugins and tests each against the list, built once.
        "EXISTS (SELECT 1 FROM project_plugins pp WHERE pp.project_path = p.path AND +pp.name IN "
        "(SELECT value FROM json_each(?)))");
    parameters.push_back(names);
  }
  // Two conditions give " WHERE a AND b"; none leaves the query unfiltered.
  for (std::size_t i = 0; i < conditions.size(); ++i)
    sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  sql += " ORDER BY p.mtime DESC";
  return sql;
}

std::optional<QString> read_one_text(const QString& db_path, const char* sql, const QString& path) {
  return open_db(db_path, [&](Connection& conn) -> std::optional<QString> {
    SQLite::Statement query = conn.prepare(sql);
    Connection::bind_all(query, path);
    if (!query.executeStep()) return std::nullopt;
    return column_text(query, 0);
  });
}

// For each plugin: term, the distinct plugin names that hold it, as a JSON array for json_each.
// One pass over the name index; the listing then keeps the projects that use one of them.
std::vector<QString> plugin_names_for_terms(Connection& conn, const SearchMatcher& matcher) {
  // Without plugin terms the scan is skipped and the result is empty.
  const qsizetype terms = matcher.query().plugins.size();
  std::vector<QJsonArray> names(terms);
  if (terms > 0) {
    SQLite::Statement distinct = conn.prepare("SELECT DISTINCT name FROM project_plugins");
    // Each distinct name is tested against every term, so one name can join several lists.
    while (distinct.executeStep()) {
      const QString name = column_text(distinct, 0);
      for (qsizetype i = 0; i < terms; ++i)
        if (matcher.plugin_term_matches(i, name)) names[i].append(name);
    }
  }
  std::vector<QString> json;
  for (const QJsonArray& list : names)
    json.push_back(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
  return json;
}

std::optional<double> optional_real(SQLite::Statement& statement, int index) {
  // NULL (no contents row, or no stated tempo) gives none instead of 0.
  if (statement.isColumnNull(index)) return std::nullopt;
  return statement.getColumn(index).getDouble();
}

}  // namespace

void read_project_rows(const QString& db_path, const ProjectFilter& filter,
                       const std::function<void(const ProjectCounts&)>& on_counts,
                       const std::function<void(const ProjectRow&)>& on_row) {
  const SearchMatcher matcher(parse_search_query(filter.search_term));
  const bool operators = matcher.query().has_operators();
  open_db(db_path, [&](Connection& conn) {
    std::vector<QString> parameters;
    // Plugin names are collected on the same connection before the listing text is built, because
    // that text needs one condition per term.
    const std::string sql = listing_sql(filter, plugin_names_for_terms(conn, matcher), parameters);
    ProjectCounts counts;
    // The counts ignore the filter and are handed on before any row.
    SQLite::Statement count = conn.prepare("SELECT COUNT(*) FROM projects");
    if (count.executeStep()) counts.total = count.getColumn(0).getInt();
    SQLite::Statement per_daw = conn.prepare("SELECT daw, COUNT(*) FROM projects GROUP BY daw");
    while (per_daw.executeStep())
      counts.per_daw.insert(column_text(per_daw, 0), per_daw.getColumn(1).getInt());
    on_counts(counts);

    SQLite::Statement query = conn.prepare(sql);
    int index = 1;
    for (const QString& parameter : parameters)
      query.bind(index++, parameter.toStdString());
    SharedTexts shared;
    // One row object is refilled on each step, so on_row must copy whatever it keeps.
    ProjectRow row;
    // The search is applied here, not in SQL: SQLite folds the case of ASCII letters only.
    const SearchTerm search(matcher.query().text);
    QStringList searched;
    SearchFacts facts;
    while (query.executeStep()) {
      // Any non-zero stored value is handed on as 1.
      row.favorite = query.getColumn(0).getInt() != 0 ? 1 : 0;
      row.daw = shared.get(query, 1);
      row.name = column_text(query, 2);
      row.parent = shared.get(query, 3);
      row.bpm = shared.get(query, 4);
      row.key_sig = shared.get(query, 5);
      row.year = shared.get(query, 6);
      row.tag = shared.get(query, 7);
      row.project_type = shared.get(query, 8);
      row.modified = minute_text(query, 9);
      row.path = column_text(query, 10);
      row.analyzed_audio = column_text(query, 11);
      row.notes = column_text(query, 12);
      row.version = shared.get(query, 13);
      row.stated_tempo = optional_real(query, 14);
      // For a project without a contents row these NULLs read as 0.
      row.missing_plugins = query.getColumn(15).getInt();
      row.missing_samples = query.getColumn(16).getInt();
      row.analysis_error = column_text(query, 17);
      // One lookup per row serves the operators and the free text alike.
      const DawDefinition* daw =
          operators || !search.is_empty() ? definition_for_key(row.daw) : nullptr;
      if (operators) {
        facts.daw_key = row.daw;
        facts.daw_name = daw ? daw->display_name : QString();
        facts.bpm = row.bpm;
        facts.stated_tempo = row.stated_tempo;
        facts.key_sig = row.key_sig;
        facts.version = row.version;
        facts.missing_plugins = row.missing_plugins;
        facts.missing_samples = row.missing_samples;
        // A row failing the operators is dropped before the costlier free-text test.
        if (!matcher.matches(facts)) continue;
      }
      if (!search.is_empty()) {
        // The searched texts are the shown columns and notes, plus the DAW's display name and the
        // translated labels when they are available.
        searched = {row.name, row.parent, row.daw,          row.bpm,  row.key_sig,
                    row.year, row.tag,    row.project_type, row.notes};
        if (daw) searched << daw->display_name;
        if (filter.label_text)
          searched << filter.label_text(row.tag) << filter.label_text(row.project_type);
        if (!search.matches(searched)) continue;
      }
      on_row(row);
    }
  });
}

QSet<QString> daw_keys_in_use(const QString& db_path) {
  return open_db(db_path, [](Connection& conn) {
    QSet<QString> keys;
    SQLite::Statement query = conn.prepare(
        "SELECT DISTINCT daw FROM projects WHERE daw IS NOT NULL AND TRIM(daw) NOT IN ('', '-')");
    while (query.executeStep())
      keys.insert(column_text(query, 0));
    return keys;
  });
}

std::optional<BpmValues> project_bpm_values(const QString& db_path, const QString& path) {
  return open_db(db_path, [&](Connection& conn) -> std::optional<BpmValues> {
    SQLite::Statement query = conn.prepare("SELECT bpm, detected_bpm FROM projects WHERE path = ?");
    Connection::bind_all(query, path);
    // A path that is not listed gives none rather than empty values.
    if (!query.executeStep()) return std::nullopt;
    return BpmValues{column_text(query, 0), column_text(query, 1)};
  });
}

std::optional<QString> project_notes(const QString& db_path, const QString& path) {
  return read_one_text(db_path, "SELECT notes FROM projects WHERE path = ?", path);
}

std::optional<QString> project_value(const QString& db_path, const QString& path,
                                     EditedValue value) {
  // The column is picked between two fixed statements; read_one_text returns none when no row
  // matches.
  return read_one_text(db_path,
                       value == EditedValue::bpm ? "SELECT bpm FROM projects WHERE path = ?"
                                                 : "SELECT key_sig FROM projects WHERE path = ?",
                       path);
}

}  // namespace tracknook::catalogue
