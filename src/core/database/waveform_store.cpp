/*
 * Keeps one computed waveform per catalogue project in an SQLite table, tagged with the size and
 * modification time its audio file had, so stale peaks are never handed back. add_waveform_table
 * creates the table and a trigger on projects, so it needs the projects table to exist first.
 * audio_file_stamp reads the file as it is now. stored_waveform returns the stored peaks only when
 * that stamp still matches. write_waveform replaces whatever the project had.
 */
#include "core/database/waveform_store.h"

#include <QFileInfo>

namespace tracknook {
namespace {

// Both statements use IF NOT EXISTS, so running them again leaves an existing table and trigger
// untouched. The trigger removes a project's waveform rows whenever its row in projects is
// deleted.
constexpr const char* WAVEFORM_STATEMENTS[] = {
    "CREATE TABLE IF NOT EXISTS waveform_peaks ("
    "project_path TEXT NOT NULL, audio_path TEXT NOT NULL, file_size INTEGER NOT NULL, "
    "file_mtime REAL NOT NULL, duration REAL NOT NULL, peaks BLOB NOT NULL, "
    "PRIMARY KEY (project_path, audio_path))",
    "CREATE TRIGGER IF NOT EXISTS waveform_peaks_leave AFTER DELETE ON projects BEGIN "
    "DELETE FROM waveform_peaks WHERE project_path = OLD.path; END",
};

}  // namespace

std::optional<AudioFileStamp> audio_file_stamp(const QString& audio_path) {
  const QFileInfo info(audio_path);
  // A missing path or a folder gives no stamp, so callers never compare against a file that is not
  // there.
  if (!info.isFile()) return std::nullopt;
  // Milliseconds divided by 1000.0 keep the fraction: 1234567890123 ms becomes 1234567890.123 s.
  // This is the same double that write_waveform stores, so the exact comparison in stored_waveform
  // can match.
  return AudioFileStamp{info.size(), info.lastModified().toMSecsSinceEpoch() / 1000.0};
}

std::optional<ProjectAudioFacts> project_audio_facts(Connection& conn,
                                                     const QString& project_path) {
  SQLite::Statement query = conn.prepare("SELECT daw, analyzed_audio FROM projects WHERE path = ?");
  Connection::bind_all(query, project_path);
  // No row means the project is not in the catalogue. An empty analyzed_audio is returned as it
  // is.
  if (!query.executeStep()) return std::nullopt;
  return ProjectAudioFacts{column_text(query, 0), column_text(query, 1)};
}

void add_waveform_table(Connection& conn) {
  for (const char* statement : WAVEFORM_STATEMENTS)
    conn.database().exec(statement);
}

std::optional<WaveformPeaks> stored_waveform(Connection& conn, const QString& project_path,
                                             const QString& audio_path,
                                             const AudioFileStamp& stamp) {
  SQLite::Statement query = conn.prepare(
      "SELECT file_size, file_mtime, duration, peaks FROM waveform_peaks "
      "WHERE project_path = ? AND audio_path = ?");
  Connection::bind_all(query, project_path, audio_path);
  if (!query.executeStep()) return std::nullopt;
  // Both fields must be equal. A file that grew by one byte or was saved again reads as absent,
  // and its peaks are computed again.
  if (AudioFileStamp{query.getColumn(0).getInt64(), query.getColumn(1).getDouble()} != stamp)
    return std::nullopt;
  const SQLite::Column blob = query.getColumn(3);
  auto peaks =
      decode_peak_pairs(QByteArrayView(static_cast<const char*>(blob.getBlob()), blob.getBytes()));
  // A blob that does not decode, or that decodes to no low values, is treated like a missing row.
  if (!peaks || peaks->low.empty()) return std::nullopt;
  peaks->duration_seconds = query.getColumn(2).getDouble();
  return peaks;
}

bool write_waveform(Connection& conn, const QString& project_path, const QString& audio_path,
                    const AudioFileStamp& stamp, const WaveformPeaks& peaks) {
  SQLite::Statement exists = conn.prepare("SELECT 1 FROM projects WHERE path = ?");
  Connection::bind_all(exists, project_path);
  // The project may have left the catalogue while its peaks were being computed. Returning false
  // here keeps a row from being written for it.
  if (!exists.executeStep()) return false;
  // A project keeps one waveform: that of the audio chosen for it last.
  conn.exec("DELETE FROM waveform_peaks WHERE project_path = ?", project_path);
  SQLite::Statement insert = conn.prepare(
      "INSERT INTO waveform_peaks (project_path, audio_path, file_size, file_mtime, duration, "
      "peaks) VALUES (?,?,?,?,?,?)");
  Connection::bind_all(insert, project_path, audio_path);
  // Slots 1 and 2 were filled by bind_all above. The size is widened to int64_t so the integer
  // bind matches the INTEGER column.
  insert.bind(3, static_cast<int64_t>(stamp.size));
  insert.bind(4, stamp.mtime);
  insert.bind(5, peaks.duration_seconds);
  const QByteArray bytes = encode_peak_pairs(peaks);
  insert.bind(6, bytes.constData(), static_cast<int>(bytes.size()));
  insert.exec();
  return true;
}

}  // namespace tracknook
