// tracknook-bench make-catalogue CATALOGUE N: writes a catalogue with N synthetic projects.
// tracknook-bench refresh CATALOGUE [RUNS]: builds the main window offscreen on CATALOGUE, and
// prints the time to the first painted window, the median time of refresh_table and peak RSS.
// Both run with a temporary home, so the user's own settings and catalogue are never touched.
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <vector>

#include "bench_command.h"
#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/sync_worker.h"
#include "core/daw_registry.h"
#include "scratch_home.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/marquee_table_widget.h"

namespace tracknook::bench {
namespace {

// Milliseconds since this process started, from the kernel's clock-tick start time (10 ms steps).
double ms_since_process_start() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  QFile uptime(QStringLiteral("/proc/uptime"));
  // Either file missing or unreadable gives -1, as does a line with too few fields.
  if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat_line = stat.readAll();
  // Field 22 (starttime) counts from the field after the closing parenthesis of the name.
  const QList<QByteArray> fields = stat_line.mid(stat_line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  // After the split, fields[0] is field 3 (the state), so field 22 is fields[19]; dividing by the
  // clock ticks per second gives seconds since boot, the clock of /proc/uptime's first number. At
  // 100 ticks per second, a start of 250000 ticks and an uptime of 2500.5 s give 500 ms.
  const double start_s = fields[19].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
  const double now_s = uptime.readAll().split(' ').value(0).toDouble();
  return (now_s - start_s) * 1000.0;
}

// CPU time of the calling thread only, in milliseconds.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU time summed over all of this process's threads, in milliseconds.
double process_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

long peak_rss_kb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

int make_catalogue(const QStringList& args) {
  // Wrong arguments give 2 with no message; N may be 0, which writes an empty catalogue.
  if (args.size() != 2) return 2;
  bool ok = false;
  const int count = args[1].toInt(&ok);
  if (!ok || count < 0) return 2;
  // init_db reads and writes per-user settings, so they go to the scratch home, which lives until
  // the function returns.
  ScratchHome home;
  const QString path = QFileInfo(args[0]).absoluteFilePath();
  try {
    set_db_path(TRACKNOOK_CONFIG, path);
    init_db(TRACKNOOK_CONFIG);
    static const char* const words[] = {"Night", "Drive",  "Echo",  "Velvet", "Sun",    "Glass",
                                        "River", "Static", "Bloom", "Orbit",  "Cinder", "Tide"};
    static const char* const statuses[] = {"-", "Demo", "Mixing", "Mastering", "Released"};
    static const char* const contexts[] = {"-", "Personal", "Client", "Collaboration"};
    open_db(path, [&](Connection& conn) {
      SQLite::Statement insert = conn.prepare(
          "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime, "
          "favorite, project_type, notes, analyzed_audio, detected_bpm) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, '-')");
      for (int i = 0; i < count; ++i) {
        // DAWs are taken in turn from the registry, one per project.
        const DawDefinition& daw = DAW_REGISTRY[i % DAW_REGISTRY.size()];
        // Forty projects per folder: project 85 lands in Album 2.
        const QString folder = QStringLiteral("Album %1").arg(i / 40);
        // The two words come from i % 12 and (i / 12) % 12, and the index keeps each name unique;
        // the DAW's first extension is appended, so project 13 is "Drive Drive Session Take 13"
        // followed by that extension.
        const QString name =
            QStringLiteral("%1 %2 Session Take %3%4")
                .arg(QLatin1String(words[i % 12]), QLatin1String(words[(i / 12) % 12]))
                .arg(i)
                .arg(daw.extensions.value(0));
        const QString project_path = QStringLiteral("/music/") + folder + u'/' + name;
        // Modification times are one hour apart from 1.6e9 seconds.
        const double mtime = 1.6e9 + i * 3600.0;
        // One prepared statement is reused, so it is reset before its values are bound again.
        insert.reset();
        // Values follow the column order. For i = 3: status Mastering, bpm "-" (i % 3 is 0), key A
        // minor, favorite 0, context Collaboration, and no analyzed audio.
        Connection::bind_all(insert, project_path, name, daw.key, statuses[i % 5], folder,
                             i % 3 ? QString::number(80 + i % 90) : QStringLiteral("-"),
                             i % 4 ? QStringLiteral("A minor") : QStringLiteral("-"),
                             QString::number(2020 + i % 5), mtime, i % 7 == 0 ? 1 : 0,
                             contexts[i % 4],
                             i % 3 ? project_path + QStringLiteral(".wav") : QString());
        insert.exec();
      }
    });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make-catalogue failed: %s\n", error.what());
    return 1;
  }
  std::printf("%d projects written to %s\n", count, qPrintable(path));
  return 0;
}

int refresh(const QStringList& args) {
  if (args.isEmpty()) return 2;
  // Taken before QApplication exists, so start-up cost is included in the first-paint figures.
  const double entered_ms = ms_since_process_start();
  QElapsedTimer since_entry;
  since_entry.start();
  // Offscreen only when the caller has not chosen a platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScratchHome home;
  // At least one run, default 11, so the median index below always has a sample; a RUNS that is
  // not a number becomes 1.
  const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 11;
  int argc = 1;
  char name[] = "tracknook-bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  try {
    set_db_path(TRACKNOOK_CONFIG, QFileInfo(args[0]).absoluteFilePath());
    TrackNookWindow window(TRACKNOOK_CONFIG);

    // The first paint: the table's viewport has painted once the first Paint event is handled.
    struct PaintWatch : QObject {
      bool painted = false;
      // Returning false lets every event, paints included, reach the viewport as usual.
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
      }
    } watch;
    // Installed before show() so the first Paint event is not missed.
    window.table->viewport()->installEventFilter(&watch);
    window.show();
    // Blocks until events arrive instead of spinning.
    while (!watch.painted)
      app.processEvents(QEventLoop::WaitForMoreEvents);
    const double paint_since_entry = since_entry.nsecsElapsed() / 1e6;
    const double paint_since_start = ms_since_process_start();
    const double paint_cpu = process_cpu_ms();
    // watch is destroyed before window, so the filter is removed before its object goes away.
    window.table->viewport()->removeEventFilter(&watch);
    // Let the start-up sync end so it does not run beside the measured refreshes.
    while (window.sync_worker && !window.sync_worker->isFinished())
      app.processEvents();

    // Wall time, and this thread's CPU time, which a busy machine disturbs less.
    std::vector<double> times;
    std::vector<double> cpu_times;
    for (int i = 0; i < runs; ++i) {
      const double cpu_start = thread_cpu_ms();
      QElapsedTimer timer;
      timer.start();
      window.refresh_table();
      times.push_back(timer.nsecsElapsed() / 1e6);
      cpu_times.push_back(thread_cpu_ms() - cpu_start);
    }
    // Sorted so the median is the middle element; for an even count, index size/2 is the upper
    // middle (4 runs give index 2).
    std::sort(times.begin(), times.end());
    std::sort(cpu_times.begin(), cpu_times.end());
    std::printf("rows: %d\n", window.table->rowCount());
    std::printf(
        "first paint: %.0f ms after process start (%.0f ms after command entry at %.0f ms)\n",
        paint_since_start, paint_since_entry, entered_ms);
    std::printf("first paint: %.0f ms of CPU time used by the process (all threads)\n", paint_cpu);
    std::printf("refresh_table median of %d: %.1f ms (min %.1f, max %.1f)\n", runs,
                times[times.size() / 2], times.front(), times.back());
    std::printf("refresh_table median CPU time: %.1f ms\n", cpu_times[cpu_times.size() / 2]);
    // VmHWM in KB, shown in MB; an unreadable status file gives -1 KB.
    std::printf("peak RSS: %.1f MB\n", peak_rss_kb() / 1024.0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "refresh failed: %s\n", error.what());
    return 1;
  }
  return 0;
}

const BenchRegistration make_catalogue_registration("make-catalogue", "CATALOGUE N",
                                                    make_catalogue);
const BenchRegistration refresh_registration("refresh", "CATALOGUE [RUNS]", refresh);

}  // namespace
}  // namespace tracknook::bench
