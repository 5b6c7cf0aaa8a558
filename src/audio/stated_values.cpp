/*
 * Turns a project path into the tempo and key its file states. format_of picks the format from the
 * extension, and read_stated_values hands the file to that format's reader. Tempi pass through
 * stated_bpm_text, so each is checked against the stated range and written in one notation.
 * catalogue_key turns a note name and mode into the catalogue's key text.
 * read_stated_values_reporting wraps the reader so any exception becomes a printed failure line
 * and empty values.
 */
#include "audio/stated_values.h"

#include <QFileInfo>
#include <cmath>
#include <exception>

#include "audio/ableton_set.h"
#include "audio/flp_tempo.h"
#include "audio/key.h"
#include "audio/logic_metadata.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

enum class Format { none, ableton, logic, fl_studio };

Format format_of(const QString& project_path) {
  // The extension is compared case-insensitively, and only the part after the last dot counts, so
  // "Song.ALS" and "song.als" choose the same reader.
  const QString suffix = QFileInfo(project_path).suffix().toLower();
  if (suffix == QLatin1String("als")) return Format::ableton;
  if (suffix == QLatin1String("logicx")) return Format::logic;
  if (suffix == QLatin1String("flp")) return Format::fl_studio;
  return Format::none;
}

StatedValues with_bpm(std::optional<double> bpm) {
  StatedValues values;
  // stated_bpm_text throws ProjectFileError for an out-of-range tempo, and read_stated_values lets
  // it through to its caller.
  if (bpm) values.bpm = stated_bpm_text(*bpm);
  return values;
}

// Pitch class of a natural note letter, C being 0.
std::optional<int> natural_pitch_class(QChar letter) {
  switch (letter.toUpper().unicode()) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return std::nullopt;
  }
}

}  // namespace

QString stated_bpm_text(double bpm) {
  if (!std::isfinite(bpm) || bpm < MIN_STATED_BPM || bpm > MAX_STATED_BPM)
    throw ProjectFileError("tempo out of range");
  // Rounding to tenths comes first. 127.96 gives 1280 tenths, a whole 128, written "128". 127.46
  // gives 1275 tenths, written "127.5".
  const double tenths = std::round(bpm * 10.0);
  if (std::fmod(tenths, 10.0) == 0.0) return QString::number(static_cast<int>(tenths / 10.0));
  return QString::number(tenths / 10.0, 'f', 1);
}

std::optional<QString> catalogue_key(const QString& note, const QString& mode) {
  const QString trimmed = note.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  std::optional<int> pitch = natural_pitch_class(trimmed.front());
  if (!pitch) return std::nullopt;
  // Each sharp raises and each flat lowers the pitch by a semitone, any number of them. Any other
  // character after the letter rejects the note.
  for (const QChar accidental : QStringView(trimmed).mid(1)) {
    if (accidental == u'#' || accidental == u'\u266F')
      ++*pitch;
    else if (accidental == u'b' || accidental == u'\u266D')
      --*pitch;
    else
      return std::nullopt;
  }
  const QString folded_mode = mode.trimmed().toLower();
  QString suffix;
  if (folded_mode == QLatin1String("major"))
    suffix = QStringLiteral(" Maj");
  else if (folded_mode == QLatin1String("minor"))
    suffix = QStringLiteral(" Min");
  else
    return std::nullopt;
  // The double modulo wraps both ways: "Cb" gives -1 and then index 11, and "B#" gives 12 and then
  // index 0.
  return QString::fromLatin1(KEY_NAMES[((*pitch % 12) + 12) % 12]) + suffix;
}

bool has_stated_values_reader(const QString& project_path) {
  return format_of(project_path) != Format::none;
}

StatedValues read_stated_values(const QString& project_path) {
  const Format format = format_of(project_path);
  // A missing file states nothing rather than failing, and this is checked before any reader runs.
  if (format == Format::none || !QFileInfo::exists(project_path)) return {};
  switch (format) {
    case Format::ableton:
      return with_bpm(read_ableton_tempo(project_path));
    case Format::fl_studio:
      return with_bpm(read_flp_tempo(project_path));
    case Format::logic:
      return read_logic_project(project_path);
    case Format::none:
      break;
  }
  return {};
}

StatedValues read_stated_values_reporting(const QString& project_path) {
  try {
    return read_stated_values(project_path);
  } catch (const std::exception& error) {
    print_failure_line("[!] Project File Error: ", error.what(), project_path);
  } catch (...) {
    print_failure_line("[!] Project File Error: ", "unknown error", project_path);
  }
  return {};
}

}  // namespace tracknook
