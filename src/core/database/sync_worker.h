// Created and started by the main window; walks every scan root over one connection of its own
// and one transaction; stops at the next check after requestInterruption().
#pragma once

#include <QString>
#include <QThread>

namespace tracknook {

class SyncWorker : public QThread {
  Q_OBJECT

 public:
  explicit SyncWorker(QString db_path, QObject* parent = nullptr);

 Q_SIGNALS:
  // After a run that walked every root (the last one possibly stopped early) or that failed; not
  // after a stop seen before a root.
  void finished_sync();

 protected:
  void run() override;

 private:
  const QString db_path;
};

}  // namespace tracknook
