#include "core/database/sync_worker.h"

#include <exception>
#include <vector>

#include "core/database/connection.h"
#include "core/database/scan_root_sync.h"
#include "core/database/scan_root_sync_internal.h"
#include "core/status_line.h"

namespace tracknook {
namespace {

// Roots in ascending byte order of their paths.
std::vector<QString> read_scan_roots(Connection& conn) {
  std::vector<QString> roots;
  SQLite::Statement rows = conn.prepare("SELECT path FROM scan_paths ORDER BY path");
  while (rows.executeStep())
    roots.push_back(column_text(rows, 0));
  return roots;
}

void report_error(const char* what) {
  print_status_line(QStringLiteral("[!] Sync Error: ") + QString::fromUtf8(what));
}

}  // namespace

SyncWorker::SyncWorker(QString db_path, QObject* parent)
    : SyncWorker(std::move(db_path), system_file_system(), parent) {}

SyncWorker::SyncWorker(QString db_path, const SyncFileSystem& file_system, QObject* parent)
    : QThread(parent), db_path(std::move(db_path)), file_system(file_system) {}

void SyncWorker::run() {
  bool stopped_before_root = false;
  try {
    open_db(db_path, [&](Connection& conn) {
      const StopTest interrupted = [this] { return isInterruptionRequested(); };
      SyncRunState run;
      for (const QString& root : read_scan_roots(conn)) {
        if (interrupted()) {
          // Leaving normally commits the roots already finished.
          stopped_before_root = true;
          return;
        }
        sync_scan_root(conn, root, interrupted, file_system, run);
      }
    });
  } catch (const std::exception& error) {
    report_error(error.what());
    // A failed run signals its end even after a stop (a commit that fails, for example).
    stopped_before_root = false;
  } catch (...) {
    report_error("unknown error");
    stopped_before_root = false;
  }
  if (!stopped_before_root) Q_EMIT finished_sync();
}

}  // namespace tracknook
