#include "core/status_line.h"

#include <cstdio>

namespace tracknook {

void print_status_line(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

}  // namespace tracknook
