// tracknook-bench analysis-process CHILD [ROUNDS]: how quickly the isolated analysis answers,
// starts, stops, and notices a stop request or a crash, measured with the test child program
// (build/tests/fake_analysis_child), whose analysis takes no time.
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "audio/analysis_process.h"
#include "bench_command.h"

namespace tracknook::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed milliseconds since start, taken from the steady clock so that changes to the wall clock
// cannot skew a sample.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy and prints the middle sample (the upper middle one for an even count) and the
// largest. The vector must hold at least one sample; run guarantees this because rounds and
// slow_rounds are both at least 1.
void report(const char* what, std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::fprintf(stderr, "%-44s median %8.2f ms   max %8.2f ms   (%zu runs)\n", what,
               samples[samples.size() / 2], samples.back(), samples.size());
}

// A stop callback for analyze that never asks it to stop.
bool never() {
  return false;
}

// Interrupts a busy analysis 300 ms in; returns (notice delay, time until analyze returned).
std::pair<double, double> stop_while_busy(IsolatedAudioAnalyzer& analyzer, const QString& file) {
  // An untimed request comes first, so the timed request below goes to a child that has already
  // answered once.
  analyzer.analyze("/bench/warm-up.wav", never);
  // The callback answers false until this deadline, which is 300 ms after now.
  const Clock::time_point request = Clock::now() + std::chrono::milliseconds(300);
  double noticed = -1;
  analyzer.analyze(file, [&] {
    if (Clock::now() < request) return false;
    // Only the first poll after the deadline is recorded, which gives how late the analyzer
    // polled. If it never polls after the deadline, the value stays -1.
    if (noticed < 0) noticed = ms_since(request);
    return true;
  });
  // Both values count from the deadline, so the second one covers the notice and the whole stop,
  // up to when analyze returned.
  return {noticed, ms_since(request)};
}

int run(const QStringList& args) {
  if (args.isEmpty()) {
    std::fputs("usage: tracknook-bench analysis-process CHILD [ROUNDS]\n", stderr);
    return 2;
  }
  const QString child = args[0];
  // A second argument that is not a number, or is 0, reads as 0 and is raised to 1; with no second
  // argument there are 20 rounds. slow_rounds is a quarter of that, at least 1: 20 gives 5, 3
  // gives 1.
  const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 20;
  const int slow_rounds = std::max(1, rounds / 4);

  std::vector<double> first, round_trip, idle_stop, eof_crash, liveness_crash;
  for (int i = 0; i < rounds; ++i) {
    // A new analyzer in each round, so that first measures a start every time.
    IsolatedAudioAnalyzer analyzer(child);
    auto start = Clock::now();
    analyzer.analyze("/bench/first.wav", never);
    first.push_back(ms_since(start));
    // Ten replies per round, so round_trip ends with 10 × rounds samples.
    for (int j = 0; j < 10; ++j) {
      start = Clock::now();
      analyzer.analyze("/bench/again.wav", never);
      round_trip.push_back(ms_since(start));
    }
    start = Clock::now();
    analyzer.stop();
    idle_stop.push_back(ms_since(start));

    // As in stop_while_busy, an untimed request comes first, so each timed request measures only
    // the crash case its file name selects.
    analyzer.analyze("/bench/warm-up.wav", never);
    start = Clock::now();
    analyzer.analyze("/bench/segv.wav", never);
    eof_crash.push_back(ms_since(start));
    analyzer.analyze("/bench/warm-up.wav", never);
    start = Clock::now();
    analyzer.analyze("/bench/held-segv.wav", never);
    liveness_crash.push_back(ms_since(start));
  }

  std::vector<double> notice, busy_stop, stubborn_notice, stubborn_stop;
  for (int i = 0; i < slow_rounds; ++i) {
    IsolatedAudioAnalyzer analyzer(child);
    auto [noticed, returned] = stop_while_busy(analyzer, "/bench/hang.wav");
    notice.push_back(noticed);
    busy_stop.push_back(returned);
    // The same analyzer, already stopped once by the first case, is reused for the case whose
    // report says the child ignores SIGTERM.
    std::tie(noticed, returned) = stop_while_busy(analyzer, "/bench/stubborn-hang.wav");
    stubborn_notice.push_back(noticed);
    stubborn_stop.push_back(returned);
  }

  report("start and first reply", first);
  report("reply from a running child", round_trip);
  report("stop of an idle child", idle_stop);
  report("crash seen as end of stream (segv)", eof_crash);
  report("crash seen by the liveness test (held-segv)", liveness_crash);
  report("stop request noticed, busy child", notice);
  report("analyze returned after stop request", busy_stop);
  report("stop request noticed, child ignores SIGTERM", stubborn_notice);
  report("analyze returned, child ignores SIGTERM", stubborn_stop);
  return 0;
}

const BenchRegistration registration("analysis-process", "CHILD [ROUNDS]", run);

}  // namespace
}  // namespace tracknook::bench
