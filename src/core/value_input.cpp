/*
 * Turns what the user types for a tempo or a key into the stored notation, or into a refusal that
 * carries an untranslated message and its placeholder values. Both parsers first collapse
 * whitespace and treat empty text or "-" as the cleared value "-". They then normalise the text
 * and match it against a regular expression. The key parser builds its result from the same pitch
 * table that key_names lists, so every key it accepts is one of those 24 names.
 */
#include "core/value_input.h"

#include <QRegularExpression>
#include <QVariantMap>
#include <array>
#include <cmath>

namespace tracknook {
namespace {

// The analyser's spelling of the twelve pitch classes (flats), from C.
constexpr std::array<const char*, 12> PITCH_NAMES = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                     "Gb", "G",  "Ab", "A",  "Bb", "B"};

// A refusal has no value, and its message keeps {name} placeholders that are filled from the
// values map.
ValueInput refused(const QString& error, const QVariantMap& values = {}) {
  return {std::nullopt, error, values};
}

ValueInput accepted(const QString& value) {
  return {value, QString(), {}};
}

// Trims both ends and turns each inner run of whitespace into a single space, so "  128   BPM "
// becomes "128 BPM".
QString simplified(const QString& typed) {
  return typed.simplified();
}

}  // namespace

ValueInput parse_bpm_input(const QString& typed) {
  QString text = simplified(typed);
  if (text.isEmpty() || text == u"-") return accepted(QStringLiteral("-"));
  // The pattern is anchored only at the end, so "128 BPM" and "128bpm" both become "128", while
  // "bpm128" keeps its prefix and then fails the number test.
  static const QRegularExpression unit(QStringLiteral("\\s*bpm$"),
                                       QRegularExpression::CaseInsensitiveOption);
  text.remove(unit);
  // A decimal comma is read as a point, so "127,5" parses like "127.5". "1,2,3" becomes "1.2.3",
  // which the number pattern refuses.
  text.replace(u',', u'.');
  static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
  const ValueInput out_of_range =
      refused(QStringLiteral("Enter a tempo from {min} to {max} BPM, or leave it empty."),
              {{QStringLiteral("min"), static_cast<int>(MIN_TYPED_BPM)},
               {QStringLiteral("max"), static_cast<int>(MAX_TYPED_BPM)}});
  // Malformed text gets the same message as a number outside the range.
  if (!number.match(text).hasMatch()) return out_of_range;
  const double value = text.toDouble();
  // Both bounds are inclusive: 20 and 400 are accepted, 19.99 and 400.01 are refused.
  if (!std::isfinite(value) || value < MIN_TYPED_BPM || value > MAX_TYPED_BPM) return out_of_range;
  // Two decimals at most, without trailing zeros: "128.50" is stored as "128.5".
  QString stored = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
  // With format 'f' and 2 decimals the text always contains a point, so the loop strips only
  // fraction zeros. "120.00" becomes "120." here and "120" on the next line, and 127.456 rounds to
  // "127.46" and stays as it is.
  while (stored.endsWith(u'0'))
    stored.chop(1);
  if (stored.endsWith(u'.')) stored.chop(1);
  return accepted(stored);
}

ValueInput parse_key_input(const QString& typed) {
  QString text = simplified(typed);
  if (text.isEmpty() || text == u"-") return accepted(QStringLiteral("-"));
  // Maps the Unicode sharp and flat signs to ASCII, so the pattern only needs "#" and "b".
  text.replace(QChar(0x266F), u'#');  // ♯
  text.replace(QChar(0x266D), u'b');  // ♭
  // Letter, accidental, mode. Case matters only for a lone "m" (minor) or "M" (major).
  static const QRegularExpression pattern(
      QStringLiteral("^([a-g])\\s*(#|b|-?sharp|-?flat)?\\s*(m|major|maj|minor|min|dur|moll)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return refused(QStringLiteral("Choose one of the 24 keys, such as A Min or Eb Maj."));
  // Semitones above C for each letter, indexed by the letter's offset from A.
  static constexpr std::array<int, 7> LETTER_PITCH = {9, 11, 0, 2, 4, 5, 7};  // A to G
  // The pattern guarantees that capture 1 is one letter from a to g, so after toUpper the index
  // lies in 0..6.
  int pitch = LETTER_PITCH[match.captured(1).toUpper().at(0).unicode() - u'A'];
  const QString accidental = match.captured(2).toLower();
  if (accidental == u"#" || accidental.endsWith(u"sharp")) pitch += 1;
  // A flat adds 11 instead of subtracting 1, which keeps the sum non-negative for the final % 12.
  // "Cb" gives 0 + 11 = 11, named "B", and "B#" gives 11 + 1 = 12, named "C".
  if (accidental == u"b" || accidental.endsWith(u"flat")) pitch += 11;
  const QString mode = match.captured(3);
  // The case-insensitive pattern lets "M" through, but only a lowercase lone "m" means minor here.
  // "M", "maj", "dur" and no mode at all give major, while "min", "minor" and "moll" count as
  // minor in any case.
  const bool minor = mode == u"m" || mode.toLower().startsWith(u"min") || mode.toLower() == u"moll";
  return accepted(QString::fromLatin1(PITCH_NAMES[pitch % 12]) +
                  (minor ? QStringLiteral(" Min") : QStringLiteral(" Maj")));
}

// Each name has the same form that parse_key_input returns, a PITCH_NAMES entry followed by " Maj"
// or " Min".
QStringList key_names() {
  QStringList names;
  for (const char* mode : {" Maj", " Min"})
    for (const char* pitch : PITCH_NAMES)
      names << QString::fromLatin1(pitch) + QString::fromLatin1(mode);
  return names;
}

}  // namespace tracknook
