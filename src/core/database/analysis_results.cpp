/*
 * Reads and writes the catalogue rows an analysis batch works on; each function runs inside one
 * open_db call. Candidates and targets are read before analysing, and write_analysis_result stores
 * each result after saving the values it replaces to analysis_history.
 */
#include "core/database/analysis_results.h"

#include "core/database/connection.h"

namespace tracknook::catalogue {
namespace {

// Missing values read as "-", the same placeholder the candidate query looks for.
QString or_placeholder(const QString& value) {
  return value.isEmpty() ? QStringLiteral("-") : value;
}

}  // namespace

QStringList analysis_candidates(const QString& db_path) {
  return open_db(db_path, [](Connection& conn) {
    SQLite::Statement select = conn.prepare(
        "SELECT path FROM projects WHERE bpm='-' OR key_sig='-' OR bpm='Err' OR key_sig='Err'");
    QStringList found;
    while (select.executeStep())
      found << column_text(select, 0);
    return found;
  });
}

std::optional<AnalysisTarget> analysis_target(const QString& db_path, const QString& path) {
  return open_db(db_path, [&](Connection& conn) -> std::optional<AnalysisTarget> {
    SQLite::Statement select = conn.prepare(
        "SELECT daw, bpm, key_sig, analyzed_audio, analysis_basis, analysis_error FROM projects "
        "WHERE path = ?");
    Connection::bind_all(select, path);
    if (!select.executeStep()) return std::nullopt;
    return AnalysisTarget{column_text(select, 0),
                          or_placeholder(column_text(select, 1)),
                          or_placeholder(column_text(select, 2)),
                          column_text(select, 3),
                          column_text(select, 4),
                          column_text(select, 5)};
  });
}

std::optional<StoredAnalysis> write_analysis_result(const QString& db_path,
                                                    const AnalysisResultWrite& result) {
  return open_db(db_path, [&](Connection& conn) -> std::optional<StoredAnalysis> {
    // The write lock is taken first, so the values compared are the ones overwritten.
    conn.database().exec("BEGIN IMMEDIATE");
    SQLite::Statement select =
        conn.prepare("SELECT bpm, key_sig, analyzed_audio FROM projects WHERE path = ?");
    Connection::bind_all(select, result.path);
    // A path that is no longer listed returns none before any write.
    if (!select.executeStep()) return std::nullopt;
    const QString old_bpm = or_placeholder(column_text(select, 0));
    const QString old_key = or_placeholder(column_text(select, 1));
    const QString old_audio = column_text(select, 2);
    select.reset();

    // A result value left as none keeps the stored one, so the comparison below sees no change for
    // it.
    const QString bpm = result.bpm.value_or(old_bpm);
    const QString key = result.key_sig.value_or(old_key);
    // The history row keeps the old values: a stored BPM of "120" replaced by "128" leaves 120 in
    // the history.
    if (bpm != old_bpm || key != old_key || result.analyzed_audio != old_audio)
      conn.exec(
          "INSERT INTO analysis_history (project_path, bpm, key_sig, analyzed_audio, created_at) "
          "VALUES (?, ?, ?, ?, strftime('%s', 'now'))",
          result.path, old_bpm, old_key, old_audio);
    const QString& error = result.analysis_error;
    // detected_bpm is written only when the result has one; otherwise its stored value stays.
    if (result.detected_bpm)
      conn.exec(
          "UPDATE projects SET bpm = ?, key_sig = ?, analyzed_audio = ?, detected_bpm = ?, "
          "analysis_basis = ?, analysis_error = ? WHERE path = ?",
          bpm, key, result.analyzed_audio, *result.detected_bpm, result.analysis_basis, error,
          result.path);
    else
      conn.exec(
          "UPDATE projects SET bpm = ?, key_sig = ?, analyzed_audio = ?, analysis_basis = ?, "
          "analysis_error = ? WHERE path = ?",
          bpm, key, result.analyzed_audio, result.analysis_basis, error, result.path);
    // The BPM and key returned are the effective ones, after the rule that none keeps the stored
    // value.
    return StoredAnalysis{bpm, key, result.analyzed_audio, error};
  });
}

}  // namespace tracknook::catalogue
