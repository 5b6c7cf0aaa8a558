/*
 * Runs the plugin check on its own thread and reports the outcome through finished_check. run()
 * scans the folders, stores the inventory, then re-checks project states, passing one interruption
 * callback to each stage. The free functions build the folder list the worker is given and convert
 * the user's folders to and from one-per-line settings text.
 */
#include "core/machine/machine_check_worker.h"

#include <QDir>
#include <exception>

#include "core/database/machine_state_store.h"
#include "core/machine/plugin_inventory.h"
#include "core/status_line.h"

namespace tracknook {

MachineCheckWorker::MachineCheckWorker(QString db_path_, QStringList folders_)
    : db_path(std::move(db_path_)), folders(std::move(folders_)) {}

void MachineCheckWorker::run() {
  int found = 0;
  int changed = 0;
  try {
    // The scan and the refresh share this callback, so a single requestInterruption() stops
    // whichever of them is running.
    const auto interrupted = [this] { return isInterruptionRequested(); };
    const std::vector<InstalledPlugin> plugins = scan_plugin_folders(folders, interrupted);
    if (!isInterruptionRequested()) {
      // A walk cut short would make installed plugins look missing: store only a whole one.
      found = static_cast<int>(plugins.size());
      open_db(db_path, [&](Connection& conn) { store_plugin_inventory(conn, plugins); });
      changed = refresh_machine_states(db_path, PluginInventory(plugins, this_plugin_system()),
                                       sample_file_exists, interrupted);
    }
  } catch (const std::exception& error) {
    // Errors are printed, not rethrown, so finished_check still fires. found is set only after a
    // complete scan, so an error during the scan reports 0.
    print_failure_line("[!] Plugin Check Error: ", error.what());
  } catch (...) {
    print_failure_line("[!] Plugin Check Error: ", "unknown error");
  }
  Q_EMIT finished_check(found, changed);
}

QStringList plugin_folders_to_check(const QStringList& user_folders) {
  QStringList folders =
      standard_plugin_folders(this_plugin_system(), QDir::homePath(),
                              [](const char* name) { return qEnvironmentVariable(name); });
  folders << user_folders;
  return folders;
}

QStringList plugin_folders_from_text(const QString& text) {
  QStringList folders;
  // Blank lines and surrounding spaces are dropped, and exact repeats are kept once, so " a\n a
  // \n\nb" gives [a, b] in first-seen order.
  for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
    if (const QString folder = line.trimmed(); !folder.isEmpty() && !folders.contains(folder))
      folders << folder;
  return folders;
}

QString plugin_folders_text(const QStringList& folders) {
  return folders.join(u'\n');
}

}  // namespace tracknook
