// tracknook-bench sync ROOT CATALOGUE: one synchronisation run of the catalogue, through the same
// worker the window starts, after adding ROOT as a scan root when it is missing. Prints
// "elapsed_ms=<n> projects=<m>" as its last line, m being the catalogue's projects under ROOT.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <memory>

#include "bench_command.h"
#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/scan_root.h"
#include "core/database/sync_worker.h"
#include "scratch_home.h"

namespace tracknook::bench {
namespace {

// A new catalogue gets its schema from init_db, which reads and writes per-user settings: point
// those at a scratch folder so that the user's own settings are never touched. An existing file
// is used as it is, so that no start-up upgrade runs on a catalogue the user may rely on.
void create_catalogue(const QString& catalogue) {
  const ScratchHome home;
  set_db_path(TRACKNOOK_CONFIG, catalogue);
  init_db(TRACKNOOK_CONFIG);
}

int sync_command(const QStringList& args) {
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tracknook-bench sync ROOT CATALOGUE\n");
    return 2;
  }
  std::unique_ptr<QCoreApplication> app;
  static int argc = 1;
  static char name[] = "tracknook-bench";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

  const QString root = QDir::cleanPath(QDir(args[0]).absolutePath());
  const QString catalogue = QFileInfo(args[1]).absoluteFilePath();
  try {
    if (!QFileInfo::exists(catalogue)) create_catalogue(catalogue);
    open_db(catalogue, [&](Connection& c) {
      c.exec("INSERT OR IGNORE INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
    });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot prepare %s: %s\n", qPrintable(catalogue), error.what());
    return 1;
  }

  SyncWorker worker(catalogue);
  QElapsedTimer timer;
  timer.start();
  worker.start();
  worker.wait();
  const qint64 elapsed_ms = timer.elapsed();

  const qsizetype projects = open_db(catalogue, [&](Connection& c) {
    qsizetype count = 0;
    SQLite::Statement rows = c.prepare("SELECT path FROM projects");
    while (rows.executeStep())
      if (is_under_scan_root(column_text(rows, 0), root)) ++count;
    return count;
  });
  std::printf("elapsed_ms=%lld projects=%lld\n", static_cast<long long>(elapsed_ms),
              static_cast<long long>(projects));
  return 0;
}

const BenchRegistration reg("sync", "ROOT CATALOGUE", sync_command);

}  // namespace
}  // namespace tracknook::bench
