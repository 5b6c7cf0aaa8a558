// Sort keys for the project table's columns: tempos and years by number, names and labels in the
// locale's collation with numbers in them read as numbers, placeholders last in either direction.
#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

namespace tracknook {

enum class SortKind {
  text,     // code unit by code unit (the favourite star, the fixed-format modification time)
  natural,  // locale collation, case- and accent-insensitive, "Song 3" before "Song 29"
  number,   // numeric value; texts that are no number come after every number
};

struct SortKey {
  // 0 for a value; otherwise the place of a placeholder behind every value: other text (1),
  // "Err" (2), "-" or nothing (3). The placeholders keep this place in both directions.
  int tail = 0;
  double number = 0.0;
  QByteArray collation;  // ICU sort key of the text, compared bytewise
};

// The collation locale of new sort keys, an ICU/BCP 47 name such as "en_US" or "zh".
void set_collation_locale(const QString& locale);
QString collation_locale();

SortKey make_sort_key(SortKind kind, const QString& text);

// True when a row with key a belongs before b in an ascending sort. For a descending sort, the
// table compares with the arguments swapped; pass that order so placeholders stay last.
bool sort_key_less(const SortKey& a, const SortKey& b, Qt::SortOrder order);

}  // namespace tracknook
