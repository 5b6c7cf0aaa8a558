/*
 * Runs one update check, either the real client or an injected one, on the worker's thread. It
 * recomputes a release's update_available against the running version and emits the result once.
 */
#include "core/updater/update_worker.h"

#include <utility>

namespace tracknook {

UpdateWorker::UpdateWorker(QString app_id, QString current_version, QObject* parent,
                           UpdateCheckOptions options, Check check)
    : QThread(parent),
      app_id_(std::move(app_id)),
      current_version_(std::move(current_version)),
      options_(std::move(options)),
      check_(std::move(check)) {}

void UpdateWorker::run() {
  UpdateResult result;
  try {
    result = check_(app_id_, current_version_, options_);
    if (const UpdateInfo* info = std::get_if<UpdateInfo>(&result)) {
      // Recomputed here rather than taken from the check, so a flag set by an injected check is
      // replaced; latest "1.2.3" with current "1.2.3" gives false.
      result = info->with_update_available(is_newer(info->latest_version(), current_version_));
    }
  } catch (...) {
    // check_for_update never throws; this only keeps the promise of exactly one signal.
    result = std::monostate();
  }
  Q_EMIT update_checked(result);
}

}  // namespace tracknook
