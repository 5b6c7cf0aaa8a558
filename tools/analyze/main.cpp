// tracknook-analyze FILE...: runs the tempo and key analysis on each file in this process and
// prints, after the analysis's own lines, one RESULT line per file (result_line.h). With
// --isolated, the files go through one analysis process instead (isolated.h). With --contents, it
// prints what each project file holds (contents.h).
#include "audio/audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>

#include "contents.h"
#include "isolated.h"
#include "result_line.h"

namespace {

using Analyzer = std::function<tracknook::AnalysisResult(const QString&)>;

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
  if (const auto exit_code = run_contents_mode(argc, argv)) return *exit_code;
  QCoreApplication app(argc, argv);
  const QStringList files = app.arguments().mid(1);
  if (files.isEmpty()) {
    std::fputs("usage: tracknook-analyze FILE...\n", stderr);
    return 2;
  }
  analyze_files(files, tracknook::analyze_audio);
  return 0;
}
