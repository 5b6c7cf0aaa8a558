// Building blocks of the audio source search, exposed for its tests only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <vector>

namespace tracknook {

struct DawDefinition;

// (negated date value or 0, name match, marker score, negated modification time in seconds).
using NamedKey = std::tuple<int, int, int, double>;
// (marker priority, negated date value or 0, negated modification time in seconds).
using GenericKey = std::tuple<int, int, double>;

struct NamedCandidate {
  NamedKey key;
  QString path;
};

struct GenericCandidate {
  GenericKey key;
  QString path;
};

struct CandidatePools {
  std::vector<NamedCandidate> named;
  std::vector<GenericCandidate> generic;
};

CandidatePools _cascade_search(const QString& search_dir, const QString& project_name_normalized,
                               const QStringList& sibling_names);
CandidatePools _beta_search(const QString& search_dir, const DawDefinition& definition,
                            const QString& project_name_normalized,
                            const QStringList& sibling_names);
// Names of the entries of directory that are folders, in listing order; empty when unlistable.
QStringList _safe_listdir(const QString& directory);
CandidatePools _collect_from_dirs(const QStringList& dirs, const QString& project_name_normalized,
                                  const QStringList& sibling_names);
CandidatePools _collect_from_dir(const QString& directory, const QString& project_name_normalized,
                                 const QStringList& sibling_names);
std::optional<QString> _select_best(const std::vector<NamedCandidate>& named_candidates,
                                    const std::vector<GenericCandidate>& generic_candidates,
                                    const QStringList& sibling_names, bool allow_generic = true);

QString _normalize_name(const QString& value);
QStringList _sibling_project_names(const QString& search_dir, const QString& current_project_path);
// 0 for an exact match, 1 for containment, none otherwise.
std::optional<int> _project_name_priority(const QString& stem_normalized,
                                          const QString& project_name_normalized);
std::optional<int> _export_marker_priority(const QString& stem_normalized);
bool _matches_any_project(const QString& stem_normalized, const QStringList& project_names);
// Containment where no letter may touch either end of the hit; plain containment for CJK needles.
bool _contains_name(const QString& haystack, const QString& needle);
// Seconds since the epoch of a listed file; throws AudioFileVanished when it can no longer be read.
double _modification_time(const QString& path);
// The largest valid YYYYMMDD date in the file name's stem, or none.
std::optional<int> _date_from_filename(const QString& filename);
std::optional<int> _valid_date_value(const QString& year, const QString& month, const QString& day);

}  // namespace tracknook
