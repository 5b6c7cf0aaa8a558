// tracknook-analyze FILE...: runs the tempo and key analysis on each file in this process and
// prints, after the analysis's own lines, one tab-separated RESULT line per file.
#include "audio/audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

#include "isolated.h"

namespace {

void print_result(const QString& path, const tracknook::AnalysisResult& result, qint64 ms) {
  const QByteArray line = QStringLiteral("RESULT\t%1\t%2\t%3\t%4\n")
                              .arg(path, result.bpm, result.key, QString::number(ms))
                              .toUtf8();
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
  std::fflush(stdout);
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
  for (const QString& file : files) {
    QElapsedTimer timer;
    timer.start();
    const tracknook::AnalysisResult result = tracknook::analyze_audio(file);
    print_result(file, result, timer.elapsed());
  }
  return 0;
}
