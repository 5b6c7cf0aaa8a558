// tracknook-bench details CATALOGUE [RUNS]: times what selecting a row costs the details panel
// on a catalogue made by make-catalogue and add-contents: reading one project's details from the
// catalogue, and reading and filling the panel, for projects spread over the catalogue.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include "bench_command.h"
#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/project_details.h"
#include "core/i18n.h"
#include "scratch_home.h"
#include "ui/details/details_panel.h"

namespace tracknook::bench {
namespace {

// With no arguments it returns 2 without a usage line. The default is 101 selections.
int details(const QStringList& args) {
  if (args.isEmpty()) return 2;
  const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 101;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ScratchHome home;
  int argc = 1;
  char name[] = "tracknook-bench";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const QString path = QFileInfo(args[0]).absoluteFilePath();
  try {
    QStringList projects;
    open_db(path, [&](Connection& conn) {
      // Newest projects first, so index 0 is the project with the latest mtime.
      SQLite::Statement list = conn.prepare("SELECT path FROM projects ORDER BY mtime DESC");
      while (list.executeStep())
        projects << column_text(list, 0);
    });
    if (projects.isEmpty()) {
      std::fprintf(stderr, "details: the catalogue has no projects\n");
      return 1;
    }
    // The panel's texts are translated to English.
    DetailsPanel panel([](const QString& text, const QVariantMap& values) {
      return translate(text, QStringLiteral("en"), values);
    });
    panel.resize(360, 700);
    panel.show();
    std::vector<double> read_times;
    std::vector<double> fill_times;
    for (int i = 0; i < runs; ++i) {
      // The index steps by 7919 modulo the project count, spreading the selections over the
      // catalogue: with 500 projects, i = 1 gives 419 and i = 2 gives 338. The qsizetype cast
      // keeps i × 7919 from overflowing int when runs is large.
      const QString& project = projects[(static_cast<qsizetype>(i) * 7919) % projects.size()];
      QElapsedTimer timer;
      timer.start();
      // Only the time is used; the result is discarded.
      const std::optional<ProjectDetails> read = project_details(path, project);
      read_times.push_back(timer.nsecsElapsed() / 1e6);
      timer.restart();
      panel.show_project(path, project);
      // Pending events are processed so that the timed fill includes the layout and paint.
      app.processEvents();  // the layout and paint of the filled panel
      fill_times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(read_times.begin(), read_times.end());
    std::sort(fill_times.begin(), fill_times.end());
    // The vectors are sorted and have at least one sample. With 101 runs, the indices are 50
    // (median), 90 (90th percentile) and 100 (max).
    const auto report = [](const char* what, const std::vector<double>& times) {
      std::printf("%s: median %.2f ms, 90th percentile %.2f ms, max %.2f ms\n", what,
                  times[times.size() / 2], times[times.size() * 9 / 10], times.back());
    };
    std::printf("projects in the catalogue: %lld, selections: %d\n",
                static_cast<long long>(projects.size()), runs);
    report("catalogue read (project_details)", read_times);
    report("read, fill and paint the panel", fill_times);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "details failed: %s\n", error.what());
    return 1;
  }
  return 0;
}

const BenchRegistration details_registration("details", "CATALOGUE [RUNS]", details);

}  // namespace
}  // namespace tracknook::bench
