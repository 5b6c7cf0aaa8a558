/*
 * Writes status lines to standard output as UTF-8 with a trailing newline, flushing each at once.
 * The failure variant builds its line inside a try block and, if building it throws, writes the
 * raw prefix and message with C stdio instead.
 */
#include "core/status_line.h"

#include <cstdio>

namespace tracknook {

void print_status_line(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
  std::fflush(stdout);
}

void print_failure_line(const char* prefix, const char* message,
                        const std::optional<QString>& subject) noexcept {
  try {
    QString line = QString::fromUtf8(prefix);
    if (subject) line += *subject + QStringLiteral(": ");
    print_status_line(line + QString::fromUtf8(message));
  } catch (...) {
    std::fputs(prefix, stdout);
    std::fputs(message, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

}  // namespace tracknook
