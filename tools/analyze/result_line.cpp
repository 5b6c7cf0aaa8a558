/*
 * Builds the RESULT line: escaped path, bpm, key and elapsed milliseconds, written as UTF-8 to
 * standard output and flushed at once.
 */
#include "result_line.h"

#include <cstdio>

// Backslashes are doubled first, so the backslashes added by the later escapes are not doubled
// again: a tab becomes "\t", not "\\t".
QString escape_field(QString text) {
  return text.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'\t', QStringLiteral("\\t"))
      .replace(u'\n', QStringLiteral("\\n"))
      .replace(u'\r', QStringLiteral("\\r"));
}

void print_result(const QString& path, const tracknook::AnalysisResult& result, qint64 ms) {
  // The multi-argument arg fills all placeholders in one pass, so a "%2" inside the path is not
  // replaced.
  const QByteArray line = QStringLiteral("RESULT\t%1\t%2\t%3\t%4\n")
                              .arg(escape_field(path), result.bpm, result.key, QString::number(ms))
                              .toUtf8();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fflush(stdout);
}
