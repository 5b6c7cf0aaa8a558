#include "core/database/scan_root_sync.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/database/scan_root.h"
#include "core/database/scan_root_sync_internal.h"
#include "core/daw_registry.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

const QString NOT_SET = QStringLiteral("-");

std::string column_bytes(SQLite::Statement& statement, int index) {
  const SQLite::Column column = statement.getColumn(index);
  return std::string(static_cast<const char*>(column.getBlob()), size_t(column.getBytes()));
}

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

QString year_text(int year) {
  return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// Joins like the platform does: no second separator after a folder that already ends with one.
QString joined(const QString& folder, const QString& name) {
  if (!folder.isEmpty() && path_separators().contains(folder.back())) return folder + name;
  return folder + QChar(char16_t(native_separator())) + name;
}

NativeString joined(const NativeString& folder, const NativeString& name) {
  NativeString path = folder;
  if (folder.empty() || !path_separators().contains(QChar(char16_t(folder.back()))))
    path += native_separator();
  path += name;
  return path;
}

// Whether a listed name survives the trip to text and back; a name in bytes that are not valid
// UTF-8 (possible on Linux disks) does not.
bool is_text_name(const QString& name, const NativeString& native) {
  return !name.contains(QChar::ReplacementCharacter) || to_native(name) == native;
}

// A row that a new project may take over, found by name and DAW.
struct Candidate {
  enum class Presence { unknown, present, missing };
  std::string path;  // as stored
  std::optional<double> mtime;
  long long size = UNKNOWN_FILE_SIZE;
  Presence presence = Presence::unknown;
};

// Reads path, mtime and file_size from consecutive columns.
Candidate read_candidate(SQLite::Statement& statement, int path_column) {
  Candidate candidate{column_bytes(statement, path_column), std::nullopt};
  if (!statement.isColumnNull(path_column + 1))
    candidate.mtime = statement.getColumn(path_column + 1).getDouble();
  if (!statement.isColumnNull(path_column + 2))
    candidate.size = statement.getColumn(path_column + 2).getInt64();
  return candidate;
}

// Whether the candidate's row was recorded for the file now seen with facts.
bool is_same_file(const Candidate& candidate, const FileFacts& facts) {
  return candidate.mtime && same_file_facts(*candidate.mtime, candidate.size, facts);
}

// Newest first; a row without mtime comes last.
void sort_newest_first(std::vector<Candidate>& candidates) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     if (a.mtime.has_value() != b.mtime.has_value()) return a.mtime.has_value();
                     return a.mtime.has_value() && *a.mtime > *b.mtime;
                   });
}

// The first candidate of the file seen with facts whose path no longer exists; each path is
// tested at most once.
const Candidate* first_vanished(std::vector<Candidate>& candidates, const FileFacts& facts,
                                const SyncFileSystem& file_system) {
  for (Candidate& candidate : candidates) {
    if (!is_same_file(candidate, facts)) continue;
    if (candidate.presence == Candidate::Presence::unknown)
      candidate.presence = file_system.exists(to_native(QString::fromStdString(candidate.path)))
                               ? Candidate::Presence::present
                               : Candidate::Presence::missing;
    if (candidate.presence == Candidate::Presence::missing) return &candidate;
  }
  return nullptr;
}

ProjectMetadata read_metadata(Connection& conn, const std::string& path) {
  SQLite::Statement statement = conn.prepare(
      "SELECT tag, bpm, key_sig, favorite, project_type, notes, analyzed_audio FROM projects "
      "WHERE path = ?");
  statement.bind(1, path);
  if (!statement.executeStep())
    throw std::runtime_error("the project row of '" + path + "' disappeared during the sync");
  return read_project_metadata(statement, 0);
}

// A vanished row whose values a new row takes over.
struct Predecessor {
  std::string path;
  ProjectMetadata values;
};

std::optional<Predecessor> first_vanished_predecessor(Connection& conn,
                                                      std::vector<Candidate>& candidates,
                                                      const FileFacts& facts,
                                                      const SyncFileSystem& file_system) {
  const Candidate* vanished = first_vanished(candidates, facts, file_system);
  if (!vanished) return std::nullopt;
  return Predecessor{vanished->path, read_metadata(conn, vanished->path)};
}

// The predecessor search for a whole walk: every row of the catalogue grouped by (name, DAW) once,
// on the first new path, so that a walk that finds many new projects stays linear. Rows inserted
// later in the same walk exist on disk and so could never be chosen; rows are only deleted after
// the walk.
class PredecessorIndex {
 public:
  PredecessorIndex(Connection& conn, const SyncFileSystem& file_system)
      : conn_(conn), file_system_(file_system) {}

  std::optional<Predecessor> find(const QString& item, const QString& daw_type,
                                  const FileFacts& facts) {
    if (!built_) build();
    const auto found = rows_.find(key(item.toStdString(), daw_type.toStdString()));
    if (found == rows_.end()) return std::nullopt;
    return first_vanished_predecessor(conn_, found->second, facts, file_system_);
  }

 private:
  static std::string key(std::string_view name, std::string_view daw) {
    std::string joined_key;
    joined_key.reserve(name.size() + 1 + daw.size());
    joined_key.append(name).push_back('\0');
    joined_key.append(daw);
    return joined_key;
  }

  void build() {
    SQLite::Statement rows = conn_.prepare(
        "SELECT name, daw, path, mtime, file_size FROM projects "
        "WHERE name IS NOT NULL AND daw IS NOT NULL");
    while (rows.executeStep())
      rows_[key(column_bytes(rows, 0), column_bytes(rows, 1))].push_back(read_candidate(rows, 2));
    for (auto& [unused, candidates] : rows_)
      sort_newest_first(candidates);
    built_ = true;
  }

  Connection& conn_;
  const SyncFileSystem& file_system_;
  bool built_ = false;
  std::unordered_map<std::string, std::vector<Candidate>> rows_;
};

// The upsert with its statements prepared once, on first use, so that the run's transaction
// begins with its first change.
class ProjectUpserter {
 public:
  // The values a new path takes over, if any.
  using FindPrevious = std::function<std::optional<ProjectMetadata>(
      const std::string& path, const QString& item, const QString& daw_type,
      const FileFacts& facts)>;

  ProjectUpserter(Connection& conn, FindPrevious find_previous)
      : conn_(conn), find_previous_(std::move(find_previous)) {}

  void upsert(const std::string& path, const QString& item, const QString& daw_type,
              const QString& parent_name, const QString& year, const FileFacts& facts) {
    // The write transaction begins with the first upsert, taking the write lock as an update
    // would, even when the row turns out unchanged; the lookups then read inside it instead of
    // locking the file once each.
    if (!conn_.in_transaction()) conn_.database().exec("BEGIN IMMEDIATE");
    if (!lookup_)
      lookup_.emplace(
          conn_.prepare("SELECT name, daw, parent, year, mtime, file_size FROM projects "
                        "WHERE path = ?"));
    SQLite::Statement& lookup = *lookup_;
    lookup.reset();
    lookup.bind(1, path);
    if (lookup.executeStep()) {
      // A row whose file facts are unchanged is left alone: no write, so an unchanged library
      // costs no journal and keeps other connections' writes unblocked.
      const bool unchanged = column_text(lookup, 0) == item && column_text(lookup, 1) == daw_type &&
                             column_text(lookup, 2) == parent_name &&
                             column_text(lookup, 3) == year && !lookup.isColumnNull(4) &&
                             lookup.getColumn(4).getDouble() == facts.mtime &&
                             lookup.getColumn(5).getInt64() == facts.size;
      lookup.reset();
      if (unchanged) return;
      if (!update_)
        update_.emplace(
            conn_.prepare("UPDATE projects SET name = ?, daw = ?, parent = ?, year = ?, mtime = ?, "
                          "file_size = ? WHERE path = ?"));
      SQLite::Statement& update = *update_;
      update.reset();
      Connection::bind_all(update, item, daw_type, parent_name, year, facts.mtime, facts.size,
                           path);
      update.exec();
      return;
    }
    lookup.reset();

    ProjectMetadata values =
        find_previous_(path, item, daw_type, facts).value_or(ProjectMetadata{});
    for (QString* value : {&values.tag, &values.bpm, &values.key_sig, &values.project_type})
      if (value->isEmpty()) *value = NOT_SET;

    if (!insert_)
      insert_.emplace(conn_.prepare(
          "INSERT INTO projects (path, name, daw, parent, year, mtime, file_size, tag, bpm, "
          "key_sig, favorite, project_type, notes, analyzed_audio) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    SQLite::Statement& insert = *insert_;
    insert.reset();
    Connection::bind_all(insert, path, item, daw_type, parent_name, year, facts.mtime, facts.size,
                         values.tag, values.bpm, values.key_sig, values.favorite,
                         values.project_type, values.notes, values.analyzed_audio);
    insert.exec();
  }

 private:
  Connection& conn_;
  FindPrevious find_previous_;
  std::optional<SQLite::Statement> lookup_;
  std::optional<SQLite::Statement> update_;
  std::optional<SQLite::Statement> insert_;
};

struct PendingFolder {
  NativeString native;
  QString path;
};

// A project entry recognised in one folder's listing.
struct Recognised {
  const ListedEntry* entry;
  QString name;
  const DawDefinition* definition;
};

enum class WalkEnd { complete, stopped, root_unlisted };

// One walk of one root, and the deletion of what it did not see.
class RootWalk {
 public:
  RootWalk(Connection& conn, const QString& scan_root, const StopTest& interrupted,
           const SyncFileSystem& file_system, SyncRunState& run)
      : conn_(conn),
        root_(scan_root),
        interrupted_(interrupted),
        file_system_(file_system),
        run_(run),
        now_(now_seconds()),
        predecessors_(conn, file_system),
        departed_(conn, now_),
        upserter_(conn, [this](const std::string& path, const QString& item,
                               const QString& daw_type, const FileFacts& facts) {
          return previous_values(path, item, daw_type, facts);
        }) {}

  // Top-down, depth first, each folder's subfolders in listing order. Links and packages are
  // never entered.
  WalkEnd walk() {
    std::vector<PendingFolder> pending{{to_native(root_), root_}};
    std::vector<ListedEntry> entries;
    std::vector<Recognised> files;
    std::vector<Recognised> packages;
    std::vector<PendingFolder> subfolders;
    bool is_root = true;
    while (!pending.empty()) {
      const PendingFolder folder = std::move(pending.back());
      pending.pop_back();
      if (stop_requested()) return WalkEnd::stopped;

      entries.clear();
      if (!file_system_.list_folder(folder.native, entries)) {
        if (is_root) return WalkEnd::root_unlisted;
        unlisted_.push_back(folder.path);
        continue;
      }
      is_root = false;

      files.clear();
      packages.clear();
      subfolders.clear();
      bool unreadable_names = false;
      for (const ListedEntry& entry : entries) {
        const bool is_directory = entry.kind != ListedEntry::Kind::file;
        QString name = from_native(entry.name);
        const DawDefinition* definition = definition_for_item(name, is_directory);
        if (!is_text_name(name, entry.name)) {
          // Its stored path would name nothing on disk.
          unreadable_names = unreadable_names || definition || is_directory;
          continue;
        }
        // Only packages are recognised as folders, so a recognised folder is never entered.
        if (definition)
          (is_directory ? packages : files).push_back({&entry, std::move(name), definition});
        else if (entry.kind == ListedEntry::Kind::folder)
          subfolders.push_back({joined(folder.native, entry.name), joined(folder.path, name)});
      }
      if (unreadable_names)
        print_status_line(QStringLiteral("[!] Sync Skipped: names that are not valid UTF-8 in '%1'")
                              .arg(folder.path));
      for (const std::vector<Recognised>* group : {&files, &packages}) {
        for (const Recognised& project : *group) {
          if (stop_requested()) return WalkEnd::stopped;
          take(folder, project);
        }
      }
      std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
    }
    return WalkEnd::complete;
  }

  // Deletes the rows, and history rows, under the root that the walk did not see, sparing those
  // under a folder that could not be listed. A deleted row's values are kept as departed unless
  // a new row of this run took them over.
  void delete_vanished() {
    DepartureRecorder departures(conn_, now_);
    delete_each(project_paths_under_root(conn_, root_), "DELETE FROM projects WHERE path = ?",
                [&](const std::string& path) {
                  if (!run_.taken_over.contains(path)) departures.record(path);
                });
    departures.finish();
    delete_each(history_paths_under_root(conn_, root_),
                "DELETE FROM analysis_history WHERE project_path = ?");
  }

 private:
  bool stop_requested() const { return interrupted_ && interrupted_(); }

  // The project's own departed entry first, then the same file moved: a vanished row of the
  // catalogue, then a departed entry.
  std::optional<ProjectMetadata> previous_values(const std::string& path, const QString& item,
                                                 const QString& daw_type, const FileFacts& facts) {
    if (std::optional<ProjectMetadata> returned = departed_.take_same_path(path)) return returned;
    if (std::optional<Predecessor> predecessor = predecessors_.find(item, daw_type, facts)) {
      run_.taken_over.insert(predecessor->path);
      return std::move(predecessor->values);
    }
    return departed_.take_moved(item, daw_type, facts);
  }

  void take(const PendingFolder& folder, const Recognised& project) {
    const DawDefinition& definition = *project.definition;
    if (is_backup_project(definition, folder.path, project.name)) return;
    const QString path = joined(folder.path, project.name);
    std::string stored_path = path.toStdString();
    FileFacts facts;
    QString year;
    try {
      facts = file_system_.file_facts(joined(folder.native, project.entry->name));
      year = year_text(local_year(facts.mtime));
    } catch (const std::runtime_error& error) {
      // An entry whose facts cannot be read (a link to a drive that is gone) is skipped for this
      // run like an unlistable folder: its row, if any, is kept and the walk goes on.
      print_status_line(QStringLiteral("[!] Sync Skipped: ") + QString::fromUtf8(error.what()));
      seen_.insert(std::move(stored_path));
      return;
    }
    upserter_.upsert(stored_path, project.name, definition.key,
                     project_parent_name(definition, path, root_), year, facts);
    seen_.insert(std::move(stored_path));
  }

  bool vanished(const std::string& path) const {
    if (seen_.contains(path)) return false;
    const QString text = QString::fromStdString(path);
    return std::none_of(unlisted_.begin(), unlisted_.end(),
                        [&](const QString& folder) { return is_under_scan_root(text, folder); });
  }

  void delete_each(const std::vector<std::string>& under_root, const char* delete_by_path,
                   const std::function<void(const std::string&)>& before_delete = {}) {
    std::optional<SQLite::Statement> statement;
    for (const std::string& path : under_root) {
      if (!vanished(path)) continue;
      if (before_delete) before_delete(path);
      if (!statement) statement.emplace(conn_.prepare(delete_by_path));
      statement->reset();
      statement->bind(1, path);
      statement->exec();
    }
  }

  Connection& conn_;
  const QString root_;
  const StopTest& interrupted_;
  const SyncFileSystem& file_system_;
  SyncRunState& run_;
  const double now_;
  PredecessorIndex predecessors_;
  DepartedLookup departed_;
  ProjectUpserter upserter_;
  std::unordered_set<std::string> seen_;
  std::vector<QString> unlisted_;
};

}  // namespace

const SyncFileSystem& system_file_system() {
  static const SyncFileSystem file_system;
  return file_system;
}

std::optional<ProjectMetadata> _find_previous_metadata(Connection& conn, const QString& item,
                                                       const QString& daw_type,
                                                       const FileFacts& facts,
                                                       const SyncFileSystem& file_system) {
  SQLite::Statement rows =
      conn.prepare("SELECT path, mtime, file_size FROM projects WHERE name = ? AND daw = ?");
  Connection::bind_all(rows, item, daw_type);
  std::vector<Candidate> candidates;
  while (rows.executeStep())
    candidates.push_back(read_candidate(rows, 0));
  rows.reset();
  sort_newest_first(candidates);
  std::optional<Predecessor> predecessor =
      first_vanished_predecessor(conn, candidates, facts, file_system);
  if (!predecessor) return std::nullopt;
  return std::move(predecessor->values);
}

void update_or_insert_project(Connection& conn, const QString& path, const QString& item,
                              const QString& daw_type, const QString& parent_name,
                              const QString& year, double mtime, long long size) {
  DepartedLookup departed(conn, now_seconds());
  ProjectUpserter upserter(conn, [&](const std::string& new_path, const QString& name,
                                     const QString& daw, const FileFacts& facts) {
    if (std::optional<ProjectMetadata> returned = departed.take_same_path(new_path))
      return returned;
    if (std::optional<ProjectMetadata> values = _find_previous_metadata(conn, name, daw, facts))
      return values;
    return departed.take_moved(name, daw, facts);
  });
  upserter.upsert(path.toStdString(), item, daw_type, parent_name, year, FileFacts{mtime, size});
}

void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted,
                    const SyncFileSystem& file_system, SyncRunState& run) {
  // A missing root (a drive that is not mounted) keeps its rows and its last_scan.
  if (!file_system.exists(to_native(scan_root))) return;
  RootWalk walk(conn, scan_root, interrupted, file_system, run);
  // An unlistable root is treated like a missing one; a stopped walk deletes nothing.
  if (walk.walk() != WalkEnd::complete) return;
  walk.delete_vanished();
  conn.exec("UPDATE scan_paths SET last_scan = ? WHERE path = ?", now_seconds(), scan_root);
}

void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted,
                    const SyncFileSystem& file_system) {
  SyncRunState run;
  sync_scan_root(conn, scan_root, interrupted, file_system, run);
}

void sync_scan_root(Connection& conn, const QString& scan_root, const StopTest& interrupted) {
  sync_scan_root(conn, scan_root, interrupted, system_file_system());
}

}  // namespace tracknook
