// Created and started by the main window; walks every scan root over one connection of its own
// and one transaction; stops at the next check after requestInterruption().
#pragma once

#include <QString>
#include <QThread>

#include "core/database/sync_file_system.h"

namespace tracknook {

class SyncWorker : public QThread {
  Q_OBJECT

 public:
  explicit SyncWorker(QString db_path, QObject* parent = nullptr);
  // With the file-system calls supplied by the caller (tests use it to make folders unlistable).
  SyncWorker(QString db_path, const SyncFileSystem& file_system, QObject* parent = nullptr);

 Q_SIGNALS:
  // After a run that walked every root (the last one possibly stopped early) or that failed; not
  // after a stop seen before a root.
  void finished_sync();

 protected:
  void run() override;

 private:
  const QString db_path;
  const SyncFileSystem& file_system;
};

}  // namespace tracknook
