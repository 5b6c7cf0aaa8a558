/*
 * Turns a tempo and a note with a mode, as a project file states them, into the catalogue's text
 * forms. A tempo outside the stated range throws, while a note or mode that is not understood
 * gives none.
 */
#include "audio/project_files/stated_notation.h"

#include <cmath>

#include "audio/key.h"

namespace tracknook {
namespace {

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
  // Rounding goes to tenths first: 127.46 gives 1275 tenths and "127.5", while 127.96 gives 1280
  // tenths and "128".
  const double tenths = std::round(bpm * 10.0);
  if (std::fmod(tenths, 10.0) == 0.0) return QString::number(static_cast<int>(tenths / 10.0));
  return QString::number(tenths / 10.0, 'f', 1);
}

std::optional<QString> catalogue_key(const QString& note, const QString& mode) {
  const QString trimmed = note.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  std::optional<int> pitch = natural_pitch_class(trimmed.front());
  if (!pitch) return std::nullopt;
  // Each sharp sign raises the pitch by one and each flat sign lowers it; any other character
  // after the letter rejects the note.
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
  // The double modulo wraps negatives, so "Cb" gives -1 and then index 11, and "B#" gives 12 and
  // then index 0.
  return QString::fromLatin1(KEY_NAMES[((*pitch % 12) + 12) % 12]) + suffix;
}

}  // namespace tracknook
