// UpdateWorker: created by the window for each check; asks the update service once on its own
// thread, emits `update_checked` exactly once and ends. It touches nothing else and ignores
// interruption requests; the network time-outs bound how long it runs.
#pragma once

#include <QString>
#include <QThread>
#include <functional>

#include "core/updater/update_client.h"
#include "core/updater/update_info.h"

namespace tracknook {

class UpdateWorker : public QThread {
  Q_OBJECT

 public:
  using Check = std::function<UpdateResult(const QString& app_id, const QString& current_version,
                                           const UpdateCheckOptions& options)>;

  // `options` defaults to the shipped service settings and `check` to the real client; tests
  // point them elsewhere.
  UpdateWorker(QString app_id, QString current_version, QObject* parent = nullptr,
               UpdateCheckOptions options = {}, Check check = check_for_update);

 Q_SIGNALS:
  // A release (with `update_available` against the running version), "no release", or none.
  void update_checked(tracknook::UpdateResult result);

 protected:
  void run() override;

 private:
  const QString app_id_;
  const QString current_version_;
  const UpdateCheckOptions options_;
  const Check check_;
};

}  // namespace tracknook
