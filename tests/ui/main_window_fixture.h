// A main window over a catalogue in a temporary home, with helpers to write projects and read the
// table back.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/sync_worker.h"
#include "core/machine/machine_check_worker.h"
#include "support/temp_home.h"
#include "ui/main_window/tracknook_window.h"
#include "ui/widgets/footer_icon_button.h"
#include "ui/widgets/marquee_table_widget.h"
#include "ui/widgets/sync_button.h"

namespace tracknook::test {

struct Project {
  QString name;
  QString daw = QStringLiteral("Ableton");
  QString tag = QStringLiteral("-");
  QString type = QStringLiteral("-");
  int favorite = 0;
  QString bpm = QStringLiteral("-");
  double mtime = 1.7e9;
  QString audio = QString();
  QString path = QString();  // "/music/" + name when empty
};

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_dir_ = QDir::currentPath();
    // The window's icons are found relative to the working directory in a development tree.
    QDir::setCurrent(QStringLiteral(TRACKNOOK_SOURCE_DIR));
    db_path = home.file(QStringLiteral("catalogue/studio.db"));
    set_db_path(TRACKNOOK_CONFIG, db_path);
    init_db(TRACKNOOK_CONFIG);
  }
  void TearDown() override { QDir::setCurrent(previous_dir_); }

  void add_project(const Project& p) {
    const QString path = p.path.isEmpty() ? QStringLiteral("/music/") + p.name : p.path;
    open_db(db_path, [&](Connection& conn) {
      conn.exec(
          "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime, "
          "favorite, project_type, analyzed_audio) VALUES (?, ?, ?, ?, '-', ?, '-', '2024', ?, "
          "?, ?, ?)",
          path, p.name, p.daw, p.tag, p.bpm, p.mtime, p.favorite, p.type, p.audio);
    });
  }

  static QSettings ui_settings() {
    return QSettings(SETTINGS_ORGANIZATION, TRACKNOOK_CONFIG.ui_settings_key);
  }

  // Builds the window and lets its start-up synchronisation, and the check of plugins and samples
  // and the reading of project contents that follow it, run to their end: a test starts from a
  // window with nothing running.
  std::unique_ptr<TrackNookWindow> open_window() {
    auto window = std::make_unique<TrackNookWindow>(TRACKNOOK_CONFIG);
    wait_for_sync(*window);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return !window->contents_worker ||
                 (window->contents_worker->isFinished() && !window->contents_progress);
        },
        10000));
    return window;
  }

  static void wait_for_sync(TrackNookWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return window.sync_worker && window.sync_worker->isFinished() &&
                 window.sync_button->isEnabled() &&
                 (!window.machine_check_worker || window.machine_check_worker->isFinished());
        },
        10000));
  }

  static QStringList column(const TrackNookWindow& window, int column) {
    QStringList texts;
    for (int row = 0; row < window.table->rowCount(); ++row)
      texts << window.table->item(row, column)->text();
    return texts;
  }

  TempHome home;
  QString db_path;

 private:
  QString previous_dir_;
};

}  // namespace tracknook::test
