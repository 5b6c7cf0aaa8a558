#include "audio/audio_source.h"

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "audio/audio_source_internal.h"
#include "core/daw_registry.h"
#include "core/icu_string.h"
#include "core/status_line.h"
#include "core/unicode_text.h"

namespace tracknook {
namespace {

namespace fs = std::filesystem;

const QString LOGIC_BOUNCES_POLICY = QStringLiteral("logic_bounces");
const QString BETA_CONSERVATIVE_POLICY = QStringLiteral("beta_conservative");
const QString OWN_FOLDER = QStringLiteral(".");

// Paths cross between Qt and std::filesystem in the encoding QFile uses for the platform.
fs::path to_fs_path(const QString& path) {
#ifdef Q_OS_WIN
  return fs::path(path.toStdWString());
#else
  return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString entry_name(const fs::directory_entry& entry) {
#ifdef Q_OS_WIN
  return QString::fromStdWString(entry.path().filename().native());
#else
  return QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
#endif
}

// Joins like the platform does, keeping the caller's spelling of the folder.
QString join_path(const QString& directory, const QString& name) {
  if (directory.isEmpty() || directory.endsWith(u'/') || directory.endsWith(QDir::separator()))
    return directory + name;
  return directory + QDir::separator() + name;
}

// The name without its last extension; dots leading the name begin no extension.
QString strip_extension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  for (qsizetype i = 0; i < dot; ++i) {
    if (name[i] != u'.') return name.left(dot);
  }
  return name;
}

bool is_audio_name(const QString& name) {
  const QString lower = name.toLower();
  return std::any_of(AUDIO_EXTENSIONS.cbegin(), AUDIO_EXTENSIONS.cend(),
                     [&](const QString& extension) { return lower.endsWith(extension); });
}

// Whether the entry's name survives the trip to text and back; a name in bytes that are not valid
// UTF-8 (possible on Linux disks) does not, and its path could never be opened again.
bool has_text_name(const fs::directory_entry& entry) {
  const QString name = entry_name(entry);
  return !name.contains(QChar::ReplacementCharacter) ||
         to_fs_path(name).native() == entry.path().filename().native();
}

// The folders reported during the current choice on this thread, so each gets one line.
thread_local QSet<QString> reported_folders;

// The folder's entries in listing order, or none when it cannot be listed (also when the listing
// breaks off half-way). Entries whose names are not text are left out, with one line for the
// folder when one of them could have mattered (audio or a folder).
std::optional<std::vector<fs::directory_entry>> list_entries(const QString& directory) {
  std::error_code error;
  fs::directory_iterator it(to_fs_path(directory), error);
  if (error) return std::nullopt;
  std::vector<fs::directory_entry> entries;
  bool unreadable_names = false;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (has_text_name(*it)) {
      entries.push_back(*it);
    } else {
      std::error_code type_error;
      unreadable_names =
          unreadable_names || is_audio_name(entry_name(*it)) || it->is_directory(type_error);
    }
  }
  if (error) return std::nullopt;
  if (unreadable_names && !reported_folders.contains(directory)) {
    reported_folders.insert(directory);
    print_status_line(
        QStringLiteral("[!] Audio Source Skipped: names that are not valid UTF-8 in '%1'")
            .arg(directory));
  }
  return entries;
}

// Whether the entry is a folder, links followed; none when that cannot be told. A dangling link,
// or an entry that vanished since the listing, is no folder.
std::optional<bool> is_folder(const fs::directory_entry& entry) {
  std::error_code error;
  const bool folder = entry.is_directory(error);
  if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
  return folder;
}

bool is_regular_file(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_regular_file(error);
}

bool is_existing_folder(const QString& path) {
  std::error_code error;
  return fs::is_directory(to_fs_path(path), error);
}

// The folder named name inside parent: the exact name when it exists, otherwise the one folder
// whose name equals it ignoring case (Logic writes "Bounces", and not every disk ignores case);
// none when several do.
std::optional<QString> folder_in_any_case(const QString& parent, const QString& name) {
  const QString exact = join_path(parent, name);
  if (is_existing_folder(exact)) return exact;
  std::optional<QString> found;
  const QString folded = fold_case(name);
  for (const QString& folder : _safe_listdir(parent)) {
    if (fold_case(folder) != folded) continue;
    if (found) return std::nullopt;
    found = join_path(parent, folder);
  }
  return found;
}

void append(CandidatePools& pools, CandidatePools&& more, bool with_generic = true) {
  pools.named.insert(pools.named.end(), std::make_move_iterator(more.named.begin()),
                     std::make_move_iterator(more.named.end()));
  if (!with_generic) return;
  pools.generic.insert(pools.generic.end(), std::make_move_iterator(more.generic.begin()),
                       std::make_move_iterator(more.generic.end()));
}

bool is_letter(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
      return true;
    default:
      return false;
  }
}

bool is_numeric(char32_t c) {
  return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE;
}

bool is_cjk_ideograph(char32_t c) {
  return c >= 0x3400 && c <= 0x9FFF;
}

// A date with optional separators between its parts and no digit on either side; \p{Nd} and
// \p{White_Space} make every Unicode digit and white space count.
struct DatePattern {
  std::unique_ptr<icu::RegexPattern> pattern;
  int year_group;
  int month_group;
  int day_group;
};

std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern) {
  UParseError parse_error;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parse_error, status));
  if (U_FAILURE(status)) throw std::runtime_error("invalid date pattern");
  return compiled;
}

// Compiled once; ICU patterns are immutable and may hand out matchers on any thread.
const std::array<DatePattern, 2>& date_patterns() {
  static const std::array<DatePattern, 2> patterns = {
      DatePattern{compile(u"(?<!\\p{Nd})(20\\p{Nd}{2})[._\\-\\p{White_Space}]?([01]\\p{Nd})"
                          u"[._\\-\\p{White_Space}]?([0-3]\\p{Nd})(?!\\p{Nd})"),
                  1, 2, 3},
      DatePattern{compile(u"(?<!\\p{Nd})([01]\\p{Nd})[._\\-\\p{White_Space}]?([0-3]\\p{Nd})"
                          u"[._\\-\\p{White_Space}]?(20\\p{Nd}{2})(?!\\p{Nd})"),
                  3, 1, 2},
  };
  return patterns;
}

// The value of a string of Unicode decimal digits, or none.
std::optional<int> digits_value(const QString& digits) {
  const std::u32string code_points = digits.toStdU32String();
  if (code_points.empty() || code_points.size() > 9) return std::nullopt;
  int value = 0;
  for (const char32_t c : code_points) {
    const int digit = u_charDigitValue(static_cast<UChar32>(c));
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::optional<QString> find_best_audio(const QString& project_path, const QString& daw_type) {
  reported_folders.clear();
  const QFileInfo project(project_path);
  const QString project_name = _normalize_name(strip_extension(project.fileName()));
  const QString search_dir = QDir::toNativeSeparators(project.path());

  const DawDefinition* definition = definition_for_key(daw_type);
  if (!definition) definition = definition_for_item(project.fileName());

  const QStringList sibling_names = _sibling_project_names(search_dir, project_path);

  CandidatePools pools;
  if (definition && definition->audio_policy == LOGIC_BOUNCES_POLICY) {
    // The bounce folder lies inside the package.
    if (!definition->audio_locations.isEmpty()) {
      if (const auto folder = folder_in_any_case(project_path, definition->audio_locations.first()))
        pools = _collect_from_dirs({*folder}, project_name, sibling_names);
    }
  } else if (definition && definition->audio_policy == BETA_CONSERVATIVE_POLICY) {
    pools = _beta_search(search_dir, *definition, project_name, sibling_names);
  } else {
    pools = _cascade_search(search_dir, project_name, sibling_names);
  }

  const bool allow_generic = !definition || definition->allow_generic_single_project_audio;
  return _select_best(pools.named, pools.generic, sibling_names, allow_generic);
}

CandidatePools _cascade_search(const QString& search_dir, const QString& project_name_normalized,
                               const QStringList& sibling_names) {
  QStringList bounce_dirs;
  QStringList samples_dirs;
  QStringList other_dirs;
  for (const QString& name : _safe_listdir(search_dir)) {
    const QString lower = name.toLower();
    const QString path = join_path(search_dir, name);
    if (lower.contains(u"bounce")) {
      bounce_dirs.append(path);
    } else if (lower == u"samples") {
      samples_dirs.append(path);
    } else if (!name.endsWith(u".logicx")) {  // exact case, unlike the two tests above
      other_dirs.append(path);
    }
  }

  // The first level with any candidate, even a generic one that selection may refuse, ends the
  // search.
  const std::array<QStringList, 4> levels = {bounce_dirs, QStringList{search_dir}, samples_dirs,
                                             other_dirs};
  CandidatePools pools;
  for (const QStringList& level : levels) {
    pools = _collect_from_dirs(level, project_name_normalized, sibling_names);
    if (!pools.named.empty() || !pools.generic.empty()) break;
  }
  return pools;
}

CandidatePools _beta_search(const QString& search_dir, const DawDefinition& definition,
                            const QString& project_name_normalized,
                            const QStringList& sibling_names) {
  QHash<QString, QString> folders_by_folded_name;  // a later folder replaces an earlier one
  if (const auto entries = list_entries(search_dir)) {
    for (const fs::directory_entry& entry : *entries) {
      if (!is_folder(entry).value_or(false)) continue;
      const QString name = entry_name(entry);
      folders_by_folded_name.insert(fold_case(name), join_path(search_dir, name));
    }
  }

  CandidatePools pools;
  for (const QString& location : definition.audio_locations) {
    const bool own_folder = location == OWN_FOLDER;
    QString folder = search_dir;
    if (!own_folder) {
      const auto found = folders_by_folded_name.constFind(fold_case(location));
      if (found == folders_by_folded_name.cend()) continue;
      folder = *found;
    }
    if (!is_existing_folder(folder)) continue;
    // Files lying loose beside the project are taken by name only.
    append(pools, _collect_from_dir(folder, project_name_normalized, sibling_names),
           /*with_generic=*/!own_folder);
  }
  return pools;
}

QStringList _safe_listdir(const QString& directory) {
  QStringList names;
  if (const auto entries = list_entries(directory)) {
    for (const fs::directory_entry& entry : *entries) {
      if (is_folder(entry).value_or(false)) names.append(entry_name(entry));
    }
  }
  return names;
}

CandidatePools _collect_from_dirs(const QStringList& dirs, const QString& project_name_normalized,
                                  const QStringList& sibling_names) {
  CandidatePools pools;
  for (const QString& directory : dirs)
    append(pools, _collect_from_dir(directory, project_name_normalized, sibling_names));
  return pools;
}

CandidatePools _collect_from_dir(const QString& directory, const QString& project_name_normalized,
                                 const QStringList& sibling_names) {
  CandidatePools pools;
  const auto entries = list_entries(directory);
  if (!entries) return pools;
  for (const fs::directory_entry& entry : *entries) {
    const QString name = entry_name(entry);
    if (!is_audio_name(name) || !is_regular_file(entry)) continue;

    const QString stem = _normalize_name(strip_extension(name));
    const std::optional<int> name_match = _project_name_priority(stem, project_name_normalized);
    const std::optional<int> marker = _export_marker_priority(stem);
    if (!name_match && !marker) continue;

    const QString path = join_path(directory, name);
    const double negated_mtime = -_modification_time(path);
    const int negated_date = -_date_from_filename(name).value_or(0);
    if (name_match) {
      pools.named.push_back(
          {{negated_date, *name_match, marker.value_or(NO_MARKER_SCORE), negated_mtime}, path});
    } else if (!_matches_any_project(stem, sibling_names)) {
      pools.generic.push_back({{*marker, negated_date, negated_mtime}, path});
    }
  }
  return pools;
}

std::optional<QString> _select_best(const std::vector<NamedCandidate>& named_candidates,
                                    const std::vector<GenericCandidate>& generic_candidates,
                                    const QStringList& sibling_names, bool allow_generic) {
  // min_element keeps the first of equal keys, so listing order breaks ties.
  const auto by_key = [](const auto& a, const auto& b) { return a.key < b.key; };
  if (!named_candidates.empty())
    return std::min_element(named_candidates.begin(), named_candidates.end(), by_key)->path;
  // A file that does not name the project stands for it only when no other project is beside it.
  if (allow_generic && sibling_names.size() == 1 && !generic_candidates.empty())
    return std::min_element(generic_candidates.begin(), generic_candidates.end(), by_key)->path;
  return std::nullopt;
}

QStringList _sibling_project_names(const QString& search_dir, const QString& current_project_path) {
  const QStringList fallback = {
      _normalize_name(strip_extension(QFileInfo(current_project_path).fileName()))};
  const auto entries = list_entries(search_dir);
  if (!entries) return fallback;

  QStringList names;
  for (const fs::directory_entry& entry : *entries) {
    const std::optional<bool> folder = is_folder(entry);
    if (!folder) return fallback;
    const QString name = entry_name(entry);
    const DawDefinition* definition = definition_for_item(name, *folder);
    if (!definition || is_backup_project(*definition, search_dir, name)) continue;
    const QString normalized = _normalize_name(strip_extension(name));
    if (!normalized.isEmpty()) names.append(normalized);
  }
  return names;
}

QString _normalize_name(const QString& value) {
  const std::u32string folded = fold_case(nfkc(value)).toStdU32String();
  QStringList words;
  std::u32string word;
  for (const char32_t c : folded) {
    if (is_letter(c) || is_numeric(c)) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.append(QString::fromStdU32String(word));
      word.clear();
    }
  }
  if (!word.empty()) words.append(QString::fromStdU32String(word));
  return words.join(u' ');
}

std::optional<int> _project_name_priority(const QString& stem_normalized,
                                          const QString& project_name_normalized) {
  if (!project_name_normalized.isEmpty() && stem_normalized == project_name_normalized) return 0;
  if (_contains_name(stem_normalized, project_name_normalized)) return 1;
  return std::nullopt;
}

std::optional<int> _export_marker_priority(const QString& stem_normalized) {
  for (const ExportMarkerGroup& group : EXPORT_MARKER_GROUPS) {
    for (const QString& word : group.words) {
      if (_contains_name(stem_normalized, word)) return group.priority;
    }
  }
  return std::nullopt;
}

bool _matches_any_project(const QString& stem_normalized, const QStringList& project_names) {
  return std::any_of(project_names.cbegin(), project_names.cend(),
                     [&](const QString& name) { return _contains_name(stem_normalized, name); });
}

bool _contains_name(const QString& haystack, const QString& needle) {
  if (haystack.isEmpty() || needle.isEmpty()) return false;
  const std::u32string text = haystack.toStdU32String();
  const std::u32string word = needle.toStdU32String();
  // Ideographic names are written without spaces, so any hit counts.
  if (std::any_of(word.begin(), word.end(), is_cjk_ideograph))
    return text.find(word) != std::u32string::npos;

  for (std::size_t hit = text.find(word); hit != std::u32string::npos;
       hit = text.find(word, hit + 1)) {
    const std::size_t end = hit + word.size();
    const bool letter_before = hit > 0 && is_letter(text[hit - 1]);
    const bool letter_after = end < text.size() && is_letter(text[end]);
    if (!letter_before && !letter_after) return true;
  }
  return false;
}

double _modification_time(const QString& path) {
  std::error_code error;
  const fs::file_time_type time = fs::last_write_time(to_fs_path(path), error);
  if (error) {
    throw AudioFileVanished("cannot read the modification time of '" + path.toStdString() +
                            "': " + error.message());
  }
  return std::chrono::duration<double>(std::chrono::file_clock::to_sys(time).time_since_epoch())
      .count();
}

std::optional<int> _date_from_filename(const QString& filename) {
  const icu::UnicodeString stem = to_icu(strip_extension(filename));
  std::optional<int> latest;
  for (const DatePattern& date : date_patterns()) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(date.pattern->matcher(stem, status));
    if (U_FAILURE(status)) throw std::runtime_error("cannot match a date pattern");
    while (matcher->find(status) && U_SUCCESS(status)) {
      const auto group = [&](int index) { return from_icu(matcher->group(index, status)); };
      const std::optional<int> value =
          _valid_date_value(group(date.year_group), group(date.month_group), group(date.day_group));
      if (value && (!latest || *value > *latest)) latest = value;
    }
  }
  return latest;
}

std::optional<int> _valid_date_value(const QString& year, const QString& month,
                                     const QString& day) {
  const std::optional<int> y = digits_value(year);
  const std::optional<int> m = digits_value(month);
  const std::optional<int> d = digits_value(day);
  if (!y || !m || !d || !QDate::isValid(*y, *m, *d)) return std::nullopt;
  return *y * 10000 + *m * 100 + *d;
}

}  // namespace tracknook
