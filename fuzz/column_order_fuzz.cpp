// The column order stored in the catalogue preferences.
#include <QSet>

#include "fuzz_input.h"
#include "ui/main_window/column_order.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the column count the table has; the rest is the stored text.
  const int count = data[0] % 32;
  const QString stored = QString::fromUtf8(fuzz::bytes(data + 1, size - 1));
  if (const auto order = parse_column_order(stored, count)) {
    require(order->size() == count, "one entry per column");
    require(QSet<int>(order->begin(), order->end()).size() == count, "a permutation");
    for (int index : *order)
      require(index >= 0 && index < count, "indexes in range");
    require(order->at(0) == 0 && order->at(1) == 1 && order->at(2) == 2, "fixed columns first");
  }
  return 0;
}
