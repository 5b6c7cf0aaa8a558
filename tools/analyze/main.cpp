// tracknook-analyze FILE...: runs the tempo and key analysis on each file in this process and
// prints, after the analysis's own lines, one line per file:
//   RESULT<TAB>path<TAB>bpm<TAB>key<TAB>milliseconds
// (tabs, newlines and backslashes in the path are written as \t, \n and \\).
#include "audio/audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>

#include "isolated.h"

namespace {

using Analyzer = std::function<tracknook::AnalysisResult(const QString&)>;

QString escape_field(QString text) {
  return text.replace(u'\\', QStringLiteral("\\\\"))
      .replace(u'\t', QStringLiteral("\\t"))
      .replace(u'\n', QStringLiteral("\\n"))
      .replace(u'\r', QStringLiteral("\\r"));
}

void print_result(const QString& path, const tracknook::AnalysisResult& result, qint64 ms) {
  const QByteArray line = QStringLiteral("RESULT\t%1\t%2\t%3\t%4\n")
                              .arg(escape_field(path), result.bpm, result.key, QString::number(ms))
                              .toUtf8();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fflush(stdout);
}

// Analyses each file in turn with the given analyzer, timing each call.
void analyze_files(const QStringList& files, const Analyzer& analyze) {
  for (const QString& file : files) {
    QElapsedTimer timer;
    timer.start();
    const tracknook::AnalysisResult result = analyze(file);
    print_result(file, result, timer.elapsed());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto exit_code = run_isolated_mode(argc, argv)) return *exit_code;
  QCoreApplication app(argc, argv);
  const QStringList files = app.arguments().mid(1);
  if (files.isEmpty()) {
    std::fputs("usage: tracknook-analyze FILE...\n", stderr);
    return 2;
  }
  analyze_files(files, tracknook::analyze_audio);
  return 0;
}
