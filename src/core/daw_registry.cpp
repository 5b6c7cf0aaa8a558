/*
 * Describes each recognised DAW format in one table and answers questions against it: which format
 * a file or folder name belongs to, whether a found project is a backup, and which grouping-folder
 * name a project shows. Lookups by key and by extension go through hash tables built from
 * DAW_REGISTRY on first use, holding pointers into it. Path questions work on the text alone,
 * under POSIX or Windows rules chosen by the caller, with normalize_path_lexically making two
 * spellings comparable.
 */
#include "core/daw_registry.h"

#include <QHash>

#include "core/unicode_text.h"
#include "core/version.h"

namespace tracknook {
namespace {

// These are matched as substrings of the case-folded folder path, so they must be written folded.
// "backup" also catches "backups" and any folder name containing it.
const QStringList _LEGACY_BACKUP_FRAGMENTS = {"auto-backups", "backup", "session file backups",
                                              "project file backups"};
const QStringList CASCADE_LOCATIONS = {"bounce*", ".", "samples", "*"};

QString separators(PathRules rules) {
  return rules == PathRules::windows ? QStringLiteral("/\\") : QStringLiteral("/");
}

bool is_separator(QChar c, PathRules rules) {
  return separators(rules).contains(c);
}

// The folder that contains path, as the path's text without its last component.
QString parent_dir(const QString& path, PathRules rules) {
  // "/a/b//c" gives head "/a/b//" and then "/a/b". "/c" keeps head "/", because keep reaches 0. A
  // bare "c" gives an empty string.
  qsizetype end = path.size();
  while (end > 0 && !is_separator(path[end - 1], rules))
    --end;
  QString head = path.left(end);
  qsizetype keep = head.size();
  while (keep > 0 && is_separator(head[keep - 1], rules))
    --keep;
  return keep == 0 ? head : head.left(keep);
}

QString last_component(const QString& path, PathRules rules) {
  qsizetype start = path.size();
  while (start > 0 && !is_separator(path[start - 1], rules))
    --start;
  // A path that ends in a separator has an empty last component: "/a/b/" gives "".
  return path.mid(start);
}

bool is_drive(QStringView text) {
  // Only an ASCII letter followed by a colon counts, so "D:" is a drive and "1:" is not.
  return text.size() == 2 && text[1] == u':' && text[0].isLetter() && text[0].unicode() < 128;
}

// Whether folder is a file-system root, which has no name to group by: "/" under POSIX; a drive
// ("D:", "D:\") or a share ("\\server\share", and the server part alone) under Windows, also
// behind the "\\?\" and "\\.\" prefixes.
bool is_file_system_root(const QString& folder, PathRules rules) {
  // The path counts as a root when it is empty or ends in "/". parent_dir strips trailing
  // separators from everything but a bare "/", so for its results this means "/" or "".
  if (rules == PathRules::posix) return last_component(folder, rules).isEmpty();
  const QStringList parts = QString(folder).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
  // A path made only of separators, such as "\", is a root.
  if (parts.isEmpty()) return true;
  const bool unc =
      folder.size() >= 2 && is_separator(folder[0], rules) && is_separator(folder[1], rules);
  // "D:" and "D:\" split to ["D:"] and are roots. "C:\Music" has two parts and is not.
  if (!unc) return parts.size() == 1 && is_drive(parts.front());
  // A UNC or device path: "\\server\share", "\\?\D:", "\\?\UNC\server\share".
  qsizetype prefix = 0;
  if (parts.front() == u"?" || parts.front() == u".") {
    // "\\?\D:" and "\\?\D:\" are roots. "\\?\D:\Music" has three parts and is not.
    if (parts.size() >= 2 && is_drive(parts[1])) return parts.size() <= 2;
    prefix = parts.size() >= 2 && parts[1].compare(u"UNC", Qt::CaseInsensitive) == 0 ? 2 : 1;
  }
  // "\\server\share" leaves 2 parts after no prefix and is a root; "\\server\share\x" is not.
  // "\\?\UNC\server\share" drops 2 prefix parts, leaving 2.
  return parts.size() - prefix <= 2;
}

// The extension from the last dot on, lower-cased; leading dots do not begin one.
QString extension_of(const QString& name) {
  // ".als" skips its only dot, so dot (0) < first (1) and there is no extension. "Song.ALS" gives
  // ".als" and "a.bak.cpr" gives ".cpr". "name" has dot = -1 and gives none.
  qsizetype first = 0;
  while (first < name.size() && name[first] == u'.')
    ++first;
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < first) return QString();
  return name.mid(dot).toLower();
}

const QHash<QString, const DawDefinition*>& by_key() {
  // This is built once, on the first call. The pointers stay valid because DAW_REGISTRY is const
  // and never resized.
  static const QHash<QString, const DawDefinition*> table = [] {
    QHash<QString, const DawDefinition*> map;
    for (const DawDefinition& definition : DAW_REGISTRY)
      map.insert(definition.key, &definition);
    return map;
  }();
  return table;
}

const QHash<QString, const DawDefinition*>& by_extension() {
  static const QHash<QString, const DawDefinition*> table = [] {
    QHash<QString, const DawDefinition*> map;
    for (const DawDefinition& definition : DAW_REGISTRY)
      for (const QString& extension : definition.extensions)
        map.insert(extension, &definition);
    return map;
  }();
  return table;
}

QStringList display_names_with_status(const QString& status) {
  QStringList names;
  for (const DawDefinition& definition : DAW_REGISTRY)
    if (definition.support_status == status) names << definition.display_name;
  return names;
}

}  // namespace

// Fields follow DawDefinition's order: key, display name, extensions, directory package, status,
// parent levels, path fragments, whole path names, filename suffixes, audio policy, audio
// locations, generic single-project audio. This is the only format table the lookups in this file
// read.
const std::vector<DawDefinition> DAW_REGISTRY = {
    {"Logic",
     "Logic",
     {".logicx"},
     true,
     TESTED,
     1,
     _LEGACY_BACKUP_FRAGMENTS,
     {},
     {},
     "logic_bounces",
     {"bounces"},
     true},
    {"Ableton",
     "Ableton",
     {".als"},
     false,
     TESTED,
     2,
     _LEGACY_BACKUP_FRAGMENTS,
     {},
     {},
     "legacy_cascade",
     CASCADE_LOCATIONS,
     true},
    {"Bitwig",
     "Bitwig",
     {".bwproject"},
     false,
     TESTED,
     2,
     _LEGACY_BACKUP_FRAGMENTS,
     {},
     {},
     "legacy_cascade",
     CASCADE_LOCATIONS,
     true},
    {"ProTools",
     "Pro Tools",
     {".ptx"},
     false,
     TESTED,
     2,
     _LEGACY_BACKUP_FRAGMENTS,
     {},
     {},
     "legacy_cascade",
     CASCADE_LOCATIONS,
     true},
    {"Cubase",
     "Cubase",
     {".cpr"},
     false,
     BETA,
     2,
     {},
     {"backup", "backups", "autosave", "auto save", "project backups", "cubase backups"},
     {".bak", ".bak.cpr"},
     "beta_conservative",
     {".", "bounce", "bounces", "export", "exports", "audio export", "audio exports", "mixdown",
      "mixdowns", "render", "renders"},
     true},
    {"FLStudio",
     "FL Studio",
     {".flp"},
     false,
     BETA,
     2,
     {},
     {"backup"},
     {},
     "beta_conservative",
     {".", "bounce", "bounces", "export", "exports", "rendered", "renders"},
     true},
    // Reaper's own backups (.rpp-bak) and undo histories (.rpp-undo) carry extensions of their
    // own and are never taken for projects; its timestamped backups go into "Backups".
    {"Reaper",
     "Reaper",
     {".rpp"},
     false,
     BETA,
     2,
     {},
     {"backups"},
     {},
     "beta_conservative",
     {".", "bounce", "bounces", "export", "exports", "render", "renders", "rendered", "mixdown",
      "mixdowns"},
     true},
};

// This is initialised after DAW_REGISTRY because it is defined later in the same translation unit.
// Moving it above would read an empty vector.
const QStringList PROJECT_EXTENSIONS = [] {
  QStringList extensions;
  for (const DawDefinition& definition : DAW_REGISTRY)
    extensions << definition.extensions;
  return extensions;
}();

QString DawDefinition::ui_name() const {
  return support_status == BETA ? display_name + QStringLiteral(" (Beta)") : display_name;
}

const DawDefinition* definition_for_key(const QString& key) {
  return by_key().value(key);
}

const DawDefinition* definition_for_item(const QString& item, std::optional<bool> is_directory) {
  // An unknown extension gives nullptr. With is_directory absent, the package check below is
  // skipped.
  const DawDefinition* definition = by_extension().value(extension_of(item));
  if (!definition) return nullptr;
  // A ".logicx" entry that is a plain file, or a ".als" that is a folder, is rejected.
  if (is_directory && *is_directory != definition->directory_package) return nullptr;
  return definition;
}

bool is_backup_project(const DawDefinition& definition, const QString& root, const QString& name) {
  // The path is folded and normalised under native rules, so the split below uses the same
  // separator that normalisation produced.
  const QString folded_root = fold_case(normalize_path_lexically(root));
  const QString folded_name = fold_case(name);
  for (const QString& fragment : definition.backup_path_fragments)
    if (folded_root.contains(fragment)) return true;
  if (!definition.backup_path_names.isEmpty()) {
    const QChar separator = IS_WINDOWS ? u'\\' : u'/';
    // Only whole components match here: "Backups" folds to "backups" and matches, while "old
    // backups 2" does not.
    for (const QString& component : folded_root.split(separator, Qt::SkipEmptyParts))
      if (definition.backup_path_names.contains(component)) return true;
  }
  // The suffixes are matched against the folded name, so "Mix.BAK.cpr" matches ".bak.cpr".
  for (const QString& suffix : definition.backup_filename_suffixes)
    if (folded_name.endsWith(suffix)) return true;
  if (definition.key == u"Bitwig" && name.contains(u'[') && name.contains(u']')) return true;
  if (definition.key == u"Ableton" && name.startsWith(u'.')) return true;
  return false;
}

QString project_parent_name(const DawDefinition& definition, const QString& project_path,
                            const QString& scan_root, PathRules rules) {
  QString folder = project_path;
  // Each level climbs one folder. With 2 levels, "/m/Song/Song.als" gives "/m/Song" and then "/m",
  // so the name is "m". Logic's single level takes "/m/Song.logicx" to "/m".
  for (int level = 0; level < definition.folder_parent_levels; ++level)
    folder = parent_dir(folder, rules);
  // This comparison is lexical and case-sensitive. A scan root spelled with another letter case or
  // through a link is not recognised here.
  if (normalize_path_lexically(folder, rules) == normalize_path_lexically(scan_root, rules))
    return QStringLiteral("-");
  if (is_file_system_root(folder, rules)) return QStringLiteral("-");
  return last_component(folder, rules);
}

QString display_name_for_key(const QString& key) {
  const DawDefinition* definition = definition_for_key(key);
  return definition ? definition->ui_name() : key;
}

QStringList tested_display_names() {
  return display_names_with_status(TESTED);
}

QStringList beta_display_names() {
  return display_names_with_status(BETA);
}

QString normalize_path_lexically(const QString& path, PathRules rules) {
  // Empty input reads as the current folder.
  if (path.isEmpty()) return QStringLiteral(".");
  QString text = path;
  const bool windows = rules == PathRules::windows;
  if (windows) text.replace(u'/', u'\\');
  const QChar separator = windows ? u'\\' : u'/';
  const bool absolute = text.startsWith(separator);
  QStringList parts;
  for (const QString& part : text.split(separator, Qt::SkipEmptyParts)) {
    if (part == u".") continue;
    // "a/b/../c" gives "a/c". A ".." at an absolute top is dropped ("/.." gives "/"). Relative
    // leading ones are kept ("../../x" stays).
    if (part == u"..") {
      if (!parts.isEmpty() && parts.last() != u"..")
        parts.removeLast();
      else if (!absolute)
        parts << part;
      continue;
    }
    parts << part;
  }
  const QString joined = parts.join(separator);
  if (absolute) return separator + joined;
  // "a/.." collapses to "." rather than "". An absolute path never ends in a separator except for
  // the bare root.
  return joined.isEmpty() ? QStringLiteral(".") : joined;
}

}  // namespace tracknook
