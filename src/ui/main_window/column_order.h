// The stored form of the table's column order, read back from the catalogue preferences.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tracknook {

// A stored column order ("0,1,2,5,3,..."): a permutation of 0..count-1 that keeps ★, DAW and Name
// first. None for anything else, including a count too small to hold those three.
std::optional<QList<int>> parse_column_order(const QString& stored, int count);

}  // namespace tracknook
