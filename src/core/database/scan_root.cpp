#include "core/database/scan_root.h"

namespace tracknook {

bool is_under_scan_root(QStringView path, QStringView root, QStringView separators) {
  if (!path.startsWith(root)) return false;
  if (path.size() == root.size()) return true;
  if (!root.isEmpty() && separators.contains(root.back())) return true;
  return separators.contains(path[root.size()]);
}

}  // namespace tracknook
