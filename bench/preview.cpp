// tracknook-bench preview FILE [ROUNDS]: how soon the first audio of FILE reaches the output after
// play() (through the contained analysis process, as the window plays it; a null output when the
// machine has no audio device), cold (a new process each time) and warm (the process kept, as
// for the second file played), and how long the waveform's peaks take.
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "audio/analysis_process.h"
#include "bench_command.h"
#include "ui/preview/audio_output.h"
#include "ui/preview/preview_player.h"

namespace tracknook::bench {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// Plays the file from `start` and returns the milliseconds until its first audio was handed to
// the output; -1 when it failed.
double first_audio(PreviewPlayer& player, const QString& file, double start) {
  QEventLoop loop;
  double elapsed = -1;
  Clock::time_point began;
  const auto done = QObject::connect(&player, &PreviewPlayer::first_audio, &loop, [&] {
    elapsed = ms_since(began);
    loop.quit();
  });
  const auto failed = QObject::connect(&player, &PreviewPlayer::failed, &loop,
                                       [&](const QString&, const QString& error) {
                                         std::fprintf(stderr, "failed: %s\n", qPrintable(error));
                                         loop.quit();
                                       });
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  began = Clock::now();
  player.play(file, start);
  if (elapsed < 0 && player.state() != PreviewPlayer::State::stopped) loop.exec();
  QObject::disconnect(done);
  QObject::disconnect(failed);
  player.stop();
  return elapsed;
}

int run(const QStringList& args) {
  if (args.isEmpty()) {
    std::fputs("usage: tracknook-bench preview FILE [ROUNDS]\n", stderr);
    return 2;
  }
  int argc = 1;
  char name[] = "tracknook-bench";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  const QString file = QFileInfo(args[0]).absoluteFilePath();
  const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;

  const bool device = !audio_output_devices().isEmpty();
  const AudioOutputFactory output =
      device ? AudioOutputFactory([] { return make_system_audio_output({}); })
             : AudioOutputFactory([] { return std::make_unique<NullAudioOutput>(); });
  std::printf("output: %s\n", device ? "system default device" : "null (no audio device)");

  // As in the window: selecting a row starts the process; Space comes a moment later.
  std::vector<double> selected, cold, warm, seek;
  for (int i = 0; i < rounds; ++i) {
    PreviewPlayer player(output);  // empty program: this executable, contained as in the window
    player.prepare();
    QEventLoop pause;
    QTimer::singleShot(300, &pause, &QEventLoop::quit);
    pause.exec();
    selected.push_back(first_audio(player, file, 0));
    warm.push_back(first_audio(player, file, 0));
    seek.push_back(first_audio(player, file, 150));
    PreviewPlayer unprepared(output);
    cold.push_back(first_audio(unprepared, file, 0));
  }
  std::printf("first audio after %.0f ms\n", median(selected));
  std::printf("  Space 300 ms after selecting the row: median %.1f ms, max %.1f ms\n",
              median(selected), *std::max_element(selected.begin(), selected.end()));
  std::printf("  process not yet started (play at once): median %.1f ms, max %.1f ms\n",
              median(cold), *std::max_element(cold.begin(), cold.end()));
  std::printf("  the same file again: median %.1f ms; seek to 150 s: median %.1f ms (%d rounds)\n",
              median(warm), median(seek), rounds);

  IsolatedAudioAnalyzer analyzer;
  const Clock::time_point start = Clock::now();
  const auto peaks = analyzer.compute_peaks(file, [] { return false; });
  const double peaks_ms = ms_since(start);
  if (!peaks || !peaks->peaks) {
    std::printf("peaks: failed (%s)\n", peaks ? qPrintable(peaks->error) : "interrupted");
    return 1;
  }
  std::printf("peaks: %zu\n", peaks->peaks->low.size());
  std::printf("  computed in %.0f ms for %.1f s of audio\n", peaks_ms,
              peaks->peaks->duration_seconds);
  return 0;
}

const BenchRegistration registration("preview", "FILE [ROUNDS]", run);

}  // namespace
}  // namespace tracknook::bench
