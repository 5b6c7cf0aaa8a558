/*
 * Reads a stored comma list back into a column permutation, or nothing when it is not exactly one
 * of each index with the first three fixed.
 */
#include "ui/main_window/column_order.h"

namespace tracknook {

std::optional<QList<int>> parse_column_order(const QString& stored, int count) {
  if (count < 3) return std::nullopt;
  QList<int> order;
  // Empty pieces are skipped, so ",0,,1,2" reads as 0,1,2.
  for (const QString& piece : stored.split(u',', Qt::SkipEmptyParts)) {
    bool ok = false;
    const int index = piece.toInt(&ok);
    if (!ok) return std::nullopt;
    order << index;
    // Stops early once there are more pieces than columns.
    if (order.size() > count) return std::nullopt;
  }
  if (order.size() != count) return std::nullopt;
  QList<bool> seen(count, false);
  for (int index : order) {
    if (index < 0 || index >= count || seen[index]) return std::nullopt;
    seen[index] = true;
  }
  // For example, "0,2,1" with a count of 3 is rejected here.
  if (order[0] != 0 || order[1] != 1 || order[2] != 2) return std::nullopt;
  return order;
}

}  // namespace tracknook
