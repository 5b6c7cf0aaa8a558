// tracknook-bench make-analysis-catalogue CATALOGUE DIR N: writes N Ableton projects under DIR,
// each with a short generated export beside it, and a catalogue that lists them unanalysed.
// tracknook-bench analyze-batch CATALOGUE: builds the main window offscreen on CATALOGUE, presses
// Analyze Audio (a real batch with the real analysis process) and prints the median wall time
// per analysed project and the longest stall of the window's event loop during the batch. With
// --concurrent-writes, another connection writes to the catalogue every 0.4 s during the batch
// (as the window's edits do) and the longest wait of those writes is printed.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "audio/analyze_worker.h"
#include "bench_command.h"
#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/sync_worker.h"
#include "scratch_home.h"
#include "ui/main_window/tracknook_window.h"

namespace tracknook::bench {
namespace {

// The rate of every generated export, written into both the WAV header and the byte rate.
constexpr int SAMPLE_RATE = 22050;

// Eight seconds of a click track at `bpm` over a sustained major triad on `root_hz`, 16-bit mono.
QByteArray generated_wav(double bpm, double root_hz) {
  // 22050 × 8 = 176400 frames of 2 bytes each, so 352800 PCM bytes.
  const int frames = SAMPLE_RATE * 8;
  QByteArray pcm;
  pcm.reserve(frames * 2);
  // Seconds per beat: 120 bpm gives 0.5 s.
  const double beat = 60.0 / bpm;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / SAMPLE_RATE;
    const double since_beat = std::fmod(t, beat);
    // The click is a 1 kHz sine with peak 0.6 that restarts on each beat and decays as exp(-60·t):
    // 50 ms after a beat it has fallen to about exp(-3) ≈ 0.05 of its peak.
    double value = 0.6 * std::exp(-since_beat * 60.0) * std::sin(2 * std::numbers::pi * 1000 * t);
    // The ratios 1, 1.25 and 1.5 give a root, a major third and a fifth at 0.1 each. The peak sum
    // is 0.6 + 0.3 = 0.9, so the clamp rarely bites.
    for (double ratio : {1.0, 1.25, 1.5})
      value += 0.1 * std::sin(2 * std::numbers::pi * root_hz * ratio * t);
    // Scaling by 32000 keeps samples inside the qint16 range.
    const auto sample = static_cast<qint16>(std::clamp(value, -1.0, 1.0) * 32000);
    // Each sample is appended low byte first, as a little-endian WAV requires.
    pcm.append(static_cast<char>(sample & 0xff)).append(static_cast<char>((sample >> 8) & 0xff));
  }
  QByteArray wav;
  QDataStream out(&wav, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  // The RIFF size is everything after this field: "WAVE" (4) + fmt chunk (8 + 16) + data header
  // (8) = 36, plus the PCM bytes.
  out << quint32(36 + pcm.size());
  out.writeRawData("WAVEfmt ", 8);
  // The fmt chunk holds: size 16, format 1 (PCM), 1 channel, sample rate, byte rate = rate × 2 for
  // mono 16-bit, block align 2, 16 bits.
  out << quint32(16) << quint16(1) << quint16(1) << quint32(SAMPLE_RATE) << quint32(SAMPLE_RATE * 2)
      << quint16(2) << quint16(16);
  out.writeRawData("data", 4);
  out << quint32(pcm.size());
  out.writeRawData(pcm.constData(), static_cast<int>(pcm.size()));
  return wav;
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // True only when the file opens and every byte is written. An empty array writes 0 bytes, which
  // equals its size and counts as success.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int make_analysis_catalogue(const QStringList& args) {
  bool ok = false;
  // Exactly three arguments are required, and N must parse as an integer of at least 1.
  const int count = args.size() == 3 ? args[2].toInt(&ok) : 0;
  if (!ok || count < 1) {
    std::fprintf(stderr, "usage: tracknook-bench make-analysis-catalogue CATALOGUE DIR N\n");
    return 2;
  }
  ScratchHome home;
  const QString catalogue = QFileInfo(args[0]).absoluteFilePath();
  const QString root = QFileInfo(args[1]).absoluteFilePath();
  try {
    // The catalogue is registered in the config and initialised before open_db inserts into it.
    set_db_path(TRACKNOOK_CONFIG, catalogue);
    init_db(TRACKNOOK_CONFIG);
    open_db(catalogue, [&](Connection& db) {
      for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("Song %1").arg(i);
        const QString folder = root + u'/' + name;
        const QString project = folder + u'/' + name + QStringLiteral(".als");
        // Each project gets an empty .als file and a same-named .wav beside it. Tempo cycles
        // through 80 to 159, and the root steps through 12 semitones from 220 Hz: i = 3 gives
        // about 261.6 Hz, and i = 12 returns to 220 Hz.
        if (!QDir().mkpath(folder) || !write_file(project, {}) ||
            !write_file(folder + u'/' + name + QStringLiteral(".wav"),
                        generated_wav(80 + i % 80, 220.0 * std::pow(2.0, (i % 12) / 12.0))))
          throw std::runtime_error("cannot write " + folder.toStdString());
        // A '-' in bpm and key_sig marks the project as unanalysed; analyze_batch counts as
        // analysed only the rows whose bpm is neither '-' nor 'Err'.
        db.exec(
            "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime) "
            "VALUES (?, ?, 'Ableton', '-', '-', '-', '-', '2024', 1.7e9)",
            project, QString(name + QStringLiteral(".als")));
      }
    });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-analysis-catalogue failed: %s\n", error.what());
    return 1;
  }
  std::printf("%d projects with exports written under %s, listed in %s\n", count, qPrintable(root),
              qPrintable(catalogue));
  return 0;
}

// Writes to the catalogue from its own connection every 0.4 s until stopped, timing each write's
// wait for the write lock and the whole write (its own commit, two or three fsyncs, included).
class ConcurrentWriter {
 public:
  // The thread starts writing as soon as the object is built, and it only ends through stop, which
  // the destructor also calls.
  explicit ConcurrentWriter(QString db_path) : db_path_(std::move(db_path)) {
    thread_ = std::thread([this] { run(); });
  }
  // Joining here is needed because destroying a std::thread that is still joinable calls
  // std::terminate.
  ~ConcurrentWriter() { stop(); }

  // The flag is checked only at the top of each cycle, so stop can wait for the current write plus
  // up to 0.4 s of sleep. A second call finds the thread no longer joinable and returns at once.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Reads the vectors without any locking, so it must be called only after stop has joined the
  // thread, as both callers do.
  void print(const char* label) const {
    std::printf(
        "%s: %zu writes, failed %d; lock wait longest %.1f ms, median %.1f ms; whole write longest "
        "%.1f ms, median %.1f ms\n",
        label, lock_ms_.size(), failed_, longest(lock_ms_), median(lock_ms_), longest(write_ms_),
        median(write_ms_));
  }

 private:
  static double longest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
  }
  // Upper middle sample of a sorted copy, like median.h, except that an empty vector gives 0.
  // Inside the class this name hides the namespace's median.
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
  }

  void run() {
    using clock = std::chrono::steady_clock;
    const auto ms_since = [](clock::time_point from) {
      return std::chrono::duration<double, std::milli>(clock::now() - from).count();
    };
    while (!stop_) {
      const auto started = clock::now();
      try {
        open_db(db_path_, [&](Connection& db) {
          // asked is taken after the connection is open, so the lock wait excludes opening;
          // started, taken before open_db, covers the whole write.
          const auto asked = clock::now();
          // BEGIN IMMEDIATE takes SQLite's write lock at once, so this call waits while another
          // connection holds it; its duration is the lock wait.
          db.database().exec("BEGIN IMMEDIATE");
          lock_ms_.push_back(ms_since(asked));
          // An upsert on a single key, so repeated writes keep one row. The value is the number of
          // writes completed so far.
          db.exec(
              "INSERT INTO app_preferences (key, value) VALUES ('bench_write', ?) "
              "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
              QString::number(write_ms_.size()));
        });
        // Only writes that succeed are recorded here, while lock_ms_ gets its entry before the
        // insert. A failed insert therefore leaves lock_ms_ one entry longer, and print reports
        // lock_ms_.size() as the number of writes.
        write_ms_.push_back(ms_since(started));
      } catch (const std::exception& error) {
        ++failed_;
        std::fprintf(stderr, "concurrent write failed: %s\n", error.what());
      }
      // The period runs from the start of each write, so writes begin every 0.4 s. A write longer
      // than that makes sleep_until return at once.
      std::this_thread::sleep_until(started + std::chrono::milliseconds(400));
    }
  }

  const QString db_path_;
  std::atomic<bool> stop_ = false;
  // failed_ and both vectors are touched only by the writer thread until stop joins it.
  int failed_ = 0;
  std::vector<double> lock_ms_;
  std::vector<double> write_ms_;
  std::thread thread_;
};

int analyze_batch(const QStringList& args) {
  // The only accepted second argument is exactly --concurrent-writes.
  const bool concurrent_writes = args.size() == 2 && args[1] == u"--concurrent-writes";
  if (args.size() != 1 && !concurrent_writes) {
    std::fprintf(stderr, "usage: tracknook-bench analyze-batch CATALOGUE [--concurrent-writes]\n");
    return 2;
  }
  // Defaults to the offscreen platform so the window can be built without a display; a platform
  // the caller set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScratchHome home;
  // QApplication keeps a reference to argc and a pointer to argv, so both must outlive app; here
  // they live until the function returns.
  int argc = 1;
  char name[] = "tracknook-bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  try {
    set_db_path(TRACKNOOK_CONFIG, QFileInfo(args[0]).absoluteFilePath());
    open_db(get_db_path(TRACKNOOK_CONFIG), [](Connection& db) {
      // Resets every project to unanalysed and clears the history, so that each run analyses the
      // whole catalogue again.
      db.exec("UPDATE projects SET bpm='-', key_sig='-', analysis_basis=''");
      db.exec("DELETE FROM analysis_history");
    });
    TrackNookWindow window(TRACKNOOK_CONFIG);
    // The window's update check is replaced with one that returns a default UpdateResult.
    window.update_check = [](const QString&, const QString&, const UpdateCheckOptions&) {
      return UpdateResult();
    };
    window.show();
    // Waits until the window has a sync worker and that worker has finished, so the timed batch
    // starts after it.
    while (!window.sync_worker || !window.sync_worker->isFinished())
      app.processEvents(QEventLoop::WaitForMoreEvents);

    // The event loop's longest stall: the largest gap between ticks of a 5 ms timer.
    QElapsedTimer clock;
    clock.start();
    qint64 last_tick = 0;
    qint64 longest_gap = 0;
    // The number of progress updates seen before the longest gap, printed as the step after which
    // the stall came.
    size_t longest_gap_step = 0;
    std::vector<qint64> progress_times;
    QTimer ticker;
    // Each tick measures the time since the previous tick; with a 5 ms interval, a gap of 120 ms
    // means the loop was blocked for about 115 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (now - last_tick > longest_gap) {
        longest_gap = now - last_tick;
        longest_gap_step = progress_times.size();
      }
      last_tick = now;
    });

    // A 10-second baseline of the same writes, taken before the batch starts. The writer is also
    // destroyed, and so joined, at the end of this block.
    if (concurrent_writes) {
      // The same writes without a batch first: what the disk alone costs them.
      ConcurrentWriter alone(get_db_path(TRACKNOOK_CONFIG));
      std::this_thread::sleep_for(std::chrono::seconds(10));
      alone.stop();
      alone.print("writes without a batch");
    }
    window.start_analyze_all();
    // The cast gives null when there is no worker or the worker is of another type; both cases are
    // reported as nothing to analyse.
    auto* worker = qobject_cast<AnalyzeWorker*>(window.analyze_worker.get());
    if (!worker) throw std::runtime_error("nothing to analyse in this catalogue");
    // Each progress update appends its time, and the differences between successive times become
    // the per-project durations.
    QObject::connect(worker, &AnalyzeWorker::progress_update, &window,
                     [&](int, int) { progress_times.push_back(clock.nsecsElapsed()); });
    // last_tick is reset just before the timer starts; otherwise the first gap would count from
    // clock.start() and include the 10 s baseline.
    last_tick = clock.nsecsElapsed();
    ticker.start(5);
    const qint64 started = clock.nsecsElapsed();
    std::optional<ConcurrentWriter> writer;
    if (concurrent_writes) writer.emplace(get_db_path(TRACKNOOK_CONFIG));
    // The Analyze button becoming enabled again marks the end of the batch.
    while (!window.analyze_button->isEnabled())
      app.processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 ended = clock.nsecsElapsed();
    ticker.stop();
    if (writer) writer->stop();

    std::vector<double> per_project;
    // The end time closes the last interval. For example, updates at 100, 250 and 400 ms with the
    // end at 520 give 150, 150 and 120 ms. Time before the first update is not counted.
    progress_times.push_back(ended);
    for (size_t i = 1; i < progress_times.size(); ++i)
      per_project.push_back((progress_times[i] - progress_times[i - 1]) / 1e6);
    std::sort(per_project.begin(), per_project.end());
    const int analysed = open_db(get_db_path(TRACKNOOK_CONFIG), [](Connection& db) {
      SQLite::Statement count =
          db.prepare("SELECT COUNT(*) FROM projects WHERE bpm NOT IN ('-', 'Err')");
      count.executeStep();
      return count.getColumn(0).getInt();
    });
    // The second figure is the number of intervals, which equals the number of progress updates.
    std::printf("projects analysed: %d of %zu\n", analysed, per_project.size());
    std::printf("batch wall time: %.0f ms\n", (ended - started) / 1e6);
    // per_project is sorted, so front and back are its minimum and maximum; with no intervals, all
    // three print 0.
    std::printf("median per project: %.1f ms (min %.1f, max %.1f)\n",
                per_project.empty() ? 0.0 : per_project[per_project.size() / 2],
                per_project.empty() ? 0.0 : per_project.front(),
                per_project.empty() ? 0.0 : per_project.back());
    std::printf("longest event-loop stall: %.1f ms (after progress step %zu)\n", longest_gap / 1e6,
                longest_gap_step);
    if (writer) writer->print("writes during the batch");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "analyze-batch failed: %s\n", error.what());
    return 1;
  }
  return 0;
}

const BenchRegistration make_analysis_catalogue_registration("make-analysis-catalogue",
                                                             "CATALOGUE DIR N",
                                                             make_analysis_catalogue);
const BenchRegistration analyze_batch_registration("analyze-batch",
                                                   "CATALOGUE [--concurrent-writes]",
                                                   analyze_batch);

}  // namespace
}  // namespace tracknook::bench
