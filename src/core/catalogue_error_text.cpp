/*
 * Maps raw SQLite or system error text to one of a fixed set of English sentences by
 * case-insensitive substring search.
 */
#include "core/catalogue_error_text.h"

#include <array>
#include <utility>

namespace tracknook {

QString catalogue_error_reason(const QString& raw_error) {
  // Fragments of SQLite's and the system's messages, most specific first.
  static const std::array<std::pair<const char*, const char*>, 9> REASONS = {{
      {"locked", "The catalogue is busy with a sync or an analysis. Try again in a moment."},
      {"busy", "The catalogue is busy with a sync or an analysis. Try again in a moment."},
      {"readonly", "The catalogue file cannot be written. Check that its folder is writable."},
      {"read-only", "The catalogue file cannot be written. Check that its folder is writable."},
      {"permission denied", "Permission was denied. Check that the folder is writable."},
      {"full", "The disk is full."},
      {"malformed", "The catalogue file is damaged."},
      {"not a database", "The catalogue file is damaged."},
      {"unable to open",
       "The catalogue file could not be opened. Check that its folder exists "
       "and is reachable."},
  }};
  const QString lower = raw_error.toLower();
  // The first match wins, so order matters: "database is locked", lowercased, contains "locked"
  // and gets the busy sentence before any later fragment is tried.
  for (const auto& [fragment, reason] : REASONS)
    if (lower.contains(QLatin1String(fragment))) return QString::fromUtf8(reason);
  // Read and write failures that match no table fragment, such as "disk i/o error", get the drive
  // sentence.
  if (lower.contains(u"disk i/o") || lower.contains(u"no such file"))
    return QStringLiteral(
        "The file could not be read or written. Check that the drive is "
        "connected.");
  // Any other text, the empty string included, gets the general sentence.
  return QStringLiteral("Something went wrong while reading or writing the file.");
}

}  // namespace tracknook
