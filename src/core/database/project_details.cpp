/*
 * Reads one project's catalogue row and its stored contents into a ProjectDetails, works out where
 * its shown tempo came from, and builds the translated sentence about missing plugins and samples.
 * project_details reads the `projects` row first and resets that statement. It then fetches the
 * contents row on the same connection. tempo_source compares the shown `bpm` text with
 * `detected_bpm`, the analysed audio and the tempo stated in the contents.
 */
#include "core/database/project_details.h"

#include <cmath>

namespace tracknook {
namespace {

// Parses text as a positive, finite number. For example, "120.5" gives 120.5, while "-", "", "0",
// "nan" and "inf" give none, so placeholder texts never count as a tempo.
std::optional<double> tempo_of(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

}  // namespace

TempoSource ProjectDetails::tempo_source() const {
  const std::optional<double> shown = tempo_of(bpm);
  // Without a usable shown tempo there is no source, whatever the other columns hold.
  if (!shown) return TempoSource::none;
  // The analysis writes the same text to both columns; an edit changes only the shown one.
  if (!analyzed_audio.isEmpty() && bpm == detected_bpm) return TempoSource::audio;
  // A stated tempo within 0.01 of the shown one counts as read from the project file; stated
  // 120.004 with shown "120" matches. This is tested before the numeric audio test below.
  if (contents && contents->tempo && std::abs(*contents->tempo - *shown) < 0.01)
    return TempoSource::project_file;
  // Without analysed audio the two texts may differ yet agree in value: "120" and "120.0" both
  // parse to 120, so the tempo still counts as detected. Anything else is the user's.
  if (analyzed_audio.isEmpty() && tempo_of(detected_bpm) == shown) return TempoSource::audio;
  return TempoSource::user;
}

std::optional<ProjectDetails> project_details(const QString& db_path, const QString& path) {
  return open_db(db_path, [&](Connection& conn) -> std::optional<ProjectDetails> {
    SQLite::Statement query = conn.prepare(
        "SELECT name, daw, bpm, detected_bpm, key_sig, analyzed_audio, notes FROM projects "
        "WHERE path = ?");
    Connection::bind_all(query, path);
    if (!query.executeStep()) return std::nullopt;
    ProjectDetails details;
    details.path = path;
    details.name = column_text(query, 0);
    details.daw = column_text(query, 1);
    details.bpm = column_text(query, 2);
    details.detected_bpm = column_text(query, 3);
    details.key_sig = column_text(query, 4);
    details.analyzed_audio = column_text(query, 5);
    details.notes = column_text(query, 6);
    // Finishes the first statement before project_contents_row queries the same connection.
    query.reset();
    details.contents = project_contents_row(conn, path);
    return details;
  });
}

QString missing_summary(
    int plugins, int samples,
    const std::function<QString(const QString&, const QVariantMap&)>& translate) {
  // A count of exactly one takes the singular text without arguments; any other count, zero
  // included, takes the plural with {count} bound.
  const auto count_text = [&](int count, const char* one, const char* many) {
    return count == 1 ? translate(QString::fromLatin1(one), {})
                      : translate(QString::fromLatin1(many), {{QStringLiteral("count"), count}});
  };
  const QString plugin_text = count_text(plugins, "1 plugin", "{count} plugins");
  const QString sample_text = count_text(samples, "1 sample", "{count} samples");
  // With 2 plugins and 14 samples this gives "{plugins} and {samples} missing", filled with "2
  // plugins" and "14 samples". With 1 plugin and 0 samples the branch below gives "1 plugin
  // missing".
  if (plugins > 0 && samples > 0)
    return translate(
        QStringLiteral("{plugins} and {samples} missing"),
        {{QStringLiteral("plugins"), plugin_text}, {QStringLiteral("samples"), sample_text}});
  if (plugins > 0)
    return translate(QStringLiteral("{what} missing"), {{QStringLiteral("what"), plugin_text}});
  if (samples > 0)
    return translate(QStringLiteral("{what} missing"), {{QStringLiteral("what"), sample_text}});
  // Counts of zero or less on both sides give an empty string.
  return {};
}

}  // namespace tracknook
