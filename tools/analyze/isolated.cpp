/*
 * Runs "--isolated FILE..." and also takes the analysis-process start that the analyzer makes when
 * it launches this same program. Every file goes through one IsolatedAudioAnalyzer and gets a
 * RESULT line. A summary on standard error then gives the file count, the results with Err, the
 * lost processes and the total time. An exception from analyze ends the run with exit code 1.
 */
#include "isolated.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>

#include "audio/analysis_process.h"
#include "result_line.h"

namespace {

constexpr char ISOLATED_OPTION[] = "--isolated";

int run_isolated(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList files = app.arguments().mid(2);
  if (files.isEmpty()) {
    std::fputs("usage: tracknook-analyze --isolated FILE...\n", stderr);
    return 2;
  }
  tracknook::IsolatedAudioAnalyzer analyzer;
  // Counted for the reliability summary on standard error: files whose analysis process did not
  // survive them (crashed, ended, or stopped after a failed read).
  int failed = 0;
  int children_lost = 0;
  QElapsedTimer total;
  total.start();
  for (const QString& file : files) {
    QElapsedTimer timer;
    timer.start();
    std::optional<tracknook::AnalysisResult> result;
    try {
      result = analyzer.analyze(file, [] { return false; });
    } catch (const std::exception& error) {
      std::fprintf(stderr, "tracknook-analyze: %s\n", error.what());
      return 1;
    }
    // An empty process id after a file counts that file as having lost its analysis process.
    if (!analyzer.process_id()) ++children_lost;
    // A result with either field in error counts once.
    if (result->bpm == tracknook::ANALYSIS_ERROR || result->key == tracknook::ANALYSIS_ERROR)
      ++failed;
    print_result(file, *result, timer.elapsed());
  }
  analyzer.stop();
  // For example: "isolated: 3 files, 1 with Err, 0 analysis processes lost, 842 ms".
  std::fprintf(stderr, "isolated: %lld files, %d with Err, %d analysis processes lost, %lld ms\n",
               static_cast<long long>(files.size()), failed, children_lost,
               static_cast<long long>(total.elapsed()));
  return 0;
}

}  // namespace

std::optional<int> run_isolated_mode(int argc, char** argv) {
  // This is checked first because the analyzer's child is this same program and must not be
  // treated as a user start.
  if (tracknook::is_analysis_process_start(argc, argv))
    return tracknook::run_analysis_process(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], ISOLATED_OPTION) == 0) return run_isolated(argc, argv);
  return std::nullopt;
}
