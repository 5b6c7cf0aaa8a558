// What an analysis batch reads and writes. Every call opens its own short connection, so a worker
// thread can call them for each project; a write holds the catalogue's write lock for one
// project's statements only.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tracknook::catalogue {

// The projects Analyze Audio takes: those whose BPM or key is missing ("-") or failed ("Err").
QStringList analysis_candidates(const QString& db_path);

// A project's row as the batch reads it before analysing it.
struct AnalysisTarget {
  QString daw;
  QString bpm;             // "-" when null or empty
  QString key_sig;         // "-" when null or empty
  QString analyzed_audio;  // "" when none
  QString analysis_basis;  // what the last analysis was made from; "" when unknown
  QString analysis_error;  // why the last analysis gave "Err"; "" when it did not or unknown
};
// None when the project is not listed.
std::optional<AnalysisTarget> analysis_target(const QString& db_path, const QString& path);

// One finished project's result. A value that is none stays as stored.
struct AnalysisResultWrite {
  QString path;
  std::optional<QString> bpm;
  std::optional<QString> key_sig;
  QString analyzed_audio;
  std::optional<QString> detected_bpm;
  QString analysis_basis;
  QString analysis_error;  // why a value is "Err"; empty when none is
};

// A project's values as a write left them, for showing without reading the catalogue again.
struct StoredAnalysis {
  QString bpm;
  QString key_sig;
  QString analyzed_audio;
  QString analysis_error;
  bool operator==(const StoredAnalysis&) const = default;
};

// Writes one project's result in one short transaction, begun here: when the BPM, key or analysed
// audio change, the values stored just before (which may be a user's edit made during the
// analysis) go to the project's history first. Returns the values stored, none when the project
// is no longer listed. Throws on a database error; nothing of this project is then written.
std::optional<StoredAnalysis> write_analysis_result(const QString& db_path,
                                                    const AnalysisResultWrite& result);

}  // namespace tracknook::catalogue
