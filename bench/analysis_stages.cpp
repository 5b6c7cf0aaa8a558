// tracknook-bench analysis-stages [RUNS] FILE...: where the tempo and key analysis spends its time.
// Each file's window is decoded as the analysis decodes it, and every stage runs RUNS times
// (default 7) keeping its fastest run, which load from other processes can only slow down. Prints
// the median over the files of each stage's time. A change's cost shows when two builds run this
// one after the other on the same files.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <vector>

#include "audio/audio_engine.h"
#include "audio/chroma.h"
#include "audio/decode.h"
#include "audio/key.h"
#include "audio/onset.h"
#include "audio/tempo.h"
#include "bench_command.h"
#include "median.h"

namespace tracknook::bench {
namespace {

// The fastest of runs calls of step, in milliseconds.
template <typename Step>
double fastest_ms(int runs, Step step) {
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    step();
    best = std::min(best, timer.nsecsElapsed() / 1e6);
  }
  return best;
}

int run(const QStringList& args) {
  QStringList files = args;
  int runs = 7;
  bool numeric = false;
  const int value = files.isEmpty() ? 0 : files.first().toInt(&numeric);
  if (numeric && !QFileInfo::exists(files.first())) {  // a file may be named with digits alone
    runs = std::max(1, value);
    files.removeFirst();
  }
  if (files.isEmpty()) {
    std::fputs("usage: tracknook-bench analysis-stages [RUNS] FILE...\n", stderr);
    return 2;
  }

  const char* names[] = {"decode", "chroma", "onsets", "tempo", "key", "total"};
  std::vector<std::vector<double>> times(std::size(names));
  for (const QString& file : files) {
    try {
      const double offset = analysis_window_offset(audio_duration(file));
      std::vector<float> signal;
      const double decode = fastest_ms(runs, [&] {
        signal = decode_audio(file, offset, ANALYSIS_WINDOW_SECONDS, ANALYSIS_RATE);
      });
      Chromagram chroma;
      const double chromagram =
          fastest_ms(runs, [&] { chroma = chroma_cqt(signal, ANALYSIS_RATE); });
      std::vector<float> onsets;
      const double onset =
          fastest_ms(runs, [&] { onsets = onset_strength(signal, ANALYSIS_RATE); });
      int bpm = 0;
      const double tempo =
          fastest_ms(runs, [&] { bpm = tempo_reading(onsets, ANALYSIS_RATE, ONSET_HOP); });
      QString key;
      const double keyed = fastest_ms(runs, [&] { key = estimate_key(chroma_sums(chroma)); });
      const double stages[] = {decode, chromagram, onset,
                               tempo,  keyed,      decode + chromagram + onset + tempo + keyed};
      for (std::size_t i = 0; i < std::size(stages); ++i)
        times[i].push_back(stages[i]);
      std::printf("%s\t%d\t%s\n", qPrintable(file), bpm, qPrintable(key));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(file), error.what());
    }
  }
  if (times.front().empty()) return 1;
  std::printf("median of %zu files, fastest of %d runs each (ms):\n", times.front().size(), runs);
  for (std::size_t i = 0; i < std::size(names); ++i)
    std::printf("  %-7s %7.2f\n", names[i], median(times[i]));
  return 0;
}

const BenchRegistration registration("analysis-stages", "[RUNS] FILE...", run);

}  // namespace
}  // namespace tracknook::bench
