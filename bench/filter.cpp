// tracknook-bench add-contents CATALOGUE: gives every project of a catalogue (one made by
// make-catalogue) synthetic contents: a version, a tempo, 10 plugins out of 400 names, 30 samples
// and their states on this machine, some of them missing.
// tracknook-bench filter CATALOGUE [RUNS]: times the table's listing (read_project_rows, the
// catalogue read and the search with its operators) for a set of searches, and prints the median.
#include <QElapsedTimer>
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
#include "core/database/project_contents_store.h"
#include "core/database/project_rows.h"
#include "scratch_home.h"

namespace tracknook::bench {
namespace {

// CPU time of the calling thread only, so the CPU column excludes time spent waiting, which the
// wall-clock column includes.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Exactly one argument, the catalogue, is required; anything else returns 2 without a usage line.
int add_contents(const QStringList& args) {
  if (args.size() != 1) return 2;
  ScratchHome home;
  const QString path = QFileInfo(args[0]).absoluteFilePath();
  try {
    set_db_path(TRACKNOOK_CONFIG, path);
    init_db(TRACKNOOK_CONFIG);
    static const char* const vendors[] = {"Xfer Records", "FabFilter", "Native Instruments",
                                          "Valhalla DSP", "Arturia"};
    static const char* const formats[] = {"VST3", "VST", "AU", "CLAP"};
    int count = 0;
    open_db(path, [&](Connection& conn) {
      QStringList projects;
      SQLite::Statement list = conn.prepare("SELECT path FROM projects");
      while (list.executeStep())
        projects << column_text(list, 0);
      for (int i = 0; i < projects.size(); ++i) {
        ContentsRow row;
        row.path = projects[i];
        // The version is derived from the index: i = 5 gives "Live 10.5.5", and i = 13 gives "Live
        // 10.6.13".
        row.version = QStringLiteral("Live %1.%2.%3").arg(9 + i % 4).arg(i % 7).arg(i % 23);
        row.time_signature = QStringLiteral("4/4");
        // Tempo ranges over 80 to 169: i = 10 gives 150, and i = 13 gives 80 + 91 % 90 = 81.
        row.tempo = 80 + (i * 7) % 90;
        row.length_beats = 256;
        row.length_seconds = 120;
        row.read_at = 1.7e9;
        for (int p = 0; p < 10; ++p) {
          // The plugin index n selects the name, the vendor (n % 5) and the format (n % 4). n is
          // marked missing when it is a multiple of 9: for i = 0, the indices are 0, 37, 74, …
          // 333, and plugin 0 is missing.
          const int n = (i * 13 + p * 37) % 400;
          row.plugins.push_back({QStringLiteral("Plugin %1 Pro").arg(n),
                                 QLatin1String(vendors[n % 5]), QLatin1String(formats[n % 4]),
                                 1 + p % 3,
                                 n % 9 == 0 ? PluginState::missing : PluginState::installed});
        }
        // A sample is missing when (i + s) is a multiple of 97; for example, project 90 has sample
        // 7 missing.
        for (int s = 0; s < 30; ++s)
          row.samples.push_back({QStringLiteral("Samples/Imported/sample %1.wav").arg(s),
                                 QStringLiteral("/music/Samples/Imported/sample %1.wav").arg(s),
                                 1000 + s,
                                 (i + s) % 97 == 0 ? SampleState::missing : SampleState::found});
        // Every project's contents are written inside the one open_db callback, over the same
        // connection.
        write_project_contents(conn, row);
        ++count;
      }
    });
    std::printf("contents written for %d projects of %s\n", count, qPrintable(path));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "add-contents failed: %s\n", error.what());
    return 1;
  }
  return 0;
}

int filter(const QStringList& args) {
  if (args.isEmpty()) return 2;
  // The default is 11 runs for each search.
  const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 11;
  ScratchHome home;
  const QString path = QFileInfo(args[0]).absoluteFilePath();
  // The empty search lists every row; the last search combines several operators at once.
  const char* const searches[] = {
      "",
      "night",
      "plugin:\"plugin 123 pro\"",
      "plugin:pro",
      "missing:plugins",
      "missing:any",
      "bpm:120-128",
      "key:Am",
      "daw:ableton",
      "version:11",
      "night plugin:\"plugin 7 \" missing:samples bpm:100-140 key:Am",
  };
  try {
    std::printf("%-62s %6s %10s %8s %8s %8s\n", "search", "rows", "median ms", "min", "max",
                "CPU ms");
    for (const char* search : searches) {
      catalogue::ProjectFilter filter;
      filter.search_term = QString::fromUtf8(search);
      std::vector<double> times;
      std::vector<double> cpu;
      int rows = 0;
      for (int i = 0; i < runs; ++i) {
        // rows is reset on each run, so the printed count comes from the last run.
        rows = 0;
        const double cpu_start = thread_cpu_ms();
        QElapsedTimer timer;
        timer.start();
        // The counts callback is ignored; only the rows passed to the row callback are counted.
        catalogue::read_project_rows(
            path, filter, [](const catalogue::ProjectCounts&) {},
            [&](const catalogue::ProjectRow&) { ++rows; });
        times.push_back(timer.nsecsElapsed() / 1e6);
        cpu.push_back(thread_cpu_ms() - cpu_start);
      }
      std::sort(times.begin(), times.end());
      std::sort(cpu.begin(), cpu.end());
      // Times are sorted, so front, back and the middle index give the minimum, maximum and
      // median; the search is printed in quotes.
      std::printf("%-62s %6d %10.1f %8.1f %8.1f %8.1f\n",
                  (QStringLiteral("\"") + search + u'"').toUtf8().constData(), rows,
                  times[times.size() / 2], times.front(), times.back(), cpu[cpu.size() / 2]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "filter failed: %s\n", error.what());
    return 1;
  }
  return 0;
}

const BenchRegistration add_contents_registration("add-contents", "CATALOGUE", add_contents);
const BenchRegistration filter_registration("filter", "CATALOGUE [RUNS]", filter);

}  // namespace
}  // namespace tracknook::bench
