// Contract: the window creates one MachineCheckWorker after each sync (and at start-up) and
// starts it; the thread looks through the plugin folders, stores what it found as the catalogue's
// inventory, and re-checks every project's plugins and samples, writing one project per short
// transaction. It stops at requestInterruption() (checked between folders and between projects).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

namespace tracknook {

class MachineCheckWorker : public QThread {
  Q_OBJECT

 public:
  // folders: where to look for plugins (the standard folders and the user's).
  MachineCheckWorker(QString db_path, QStringList folders);

  const QString db_path;
  const QStringList folders;

 Q_SIGNALS:
  // plugins: how many installed plugins were found; changed: projects whose states changed.
  void finished_check(int plugins, int changed);

 protected:
  void run() override;
};

// The standard plugin folders of this system and the user's, in that order.
QStringList plugin_folders_to_check(const QStringList& user_folders);

// The catalogue preference that holds the user's own plugin folders.
inline const QString PLUGIN_FOLDERS_KEY = QStringLiteral("plugin_folders");

// The user's own plugin folders as Settings keeps them (one per line), and back.
QStringList plugin_folders_from_text(const QString& text);
QString plugin_folders_text(const QStringList& folders);

}  // namespace tracknook
