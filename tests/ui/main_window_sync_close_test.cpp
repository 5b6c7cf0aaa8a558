// The sync button, sync requests during a sync, and the orderly close that waits for every
// worker before it saves the window state and closes.
#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <random>

#include "main_window_fixture.h"
#include "ui/ui_styles.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;

// A worker that runs until the test releases it, whatever it is asked.
class StubbornWorker : public QThread {
 public:
  std::atomic<bool> released = false;
  int finished_connections() const { return receivers(SIGNAL(finished())); }

 protected:
  void run() override {
    while (!released)
      msleep(5);
  }
};

class SyncCloseTest : public MainWindowTest {
 protected:
  // A scan root holding one Ableton project.
  QString add_root(const QString& name, const QString& project) {
    const QString root = home.file("roots/" + name);
    write_file(root + "/" + project);
    open_db(db_path, [&](Connection& conn) {
      conn.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
    });
    return root;
  }

  // Holds the catalogue's write lock: a sync that reaches its first write waits for it.
  std::unique_ptr<SQLite::Database> lock_catalogue() {
    auto db = std::make_unique<SQLite::Database>(db_path.toStdString(), SQLite::OPEN_READWRITE);
    db->exec("BEGIN IMMEDIATE");
    return db;
  }
};

TEST_F(SyncCloseTest, SyncButtonReadsSyncingInEitherLanguageAndStaysDisabledUntilTheEnd) {
  add_root("one", "song.als");
  auto window = open_window();
  EXPECT_EQ(column(*window, W::COL_NAME), QStringList({"song.als"}));
  auto lock = lock_catalogue();

  window->start_sync();
  EXPECT_EQ(window->sync_button->text(), "Syncing...");
  EXPECT_FALSE(window->sync_button->isEnabled());
  window->toggle_language();
  EXPECT_EQ(window->sync_button->text(), "同步中...");
  EXPECT_FALSE(window->sync_button->isEnabled());
  window->toggle_language();
  EXPECT_EQ(window->sync_button->text(), "Syncing...");

  lock->exec("ROLLBACK");
  wait_for_sync(*window);
  EXPECT_EQ(window->sync_button->text(), "Sync");
  EXPECT_TRUE(window->sync_button->isEnabled());
}

TEST_F(SyncCloseTest, SyncAskedForDuringASyncRunsOnceMoreAfterIt) {
  add_root("one", "first.als");
  auto window = open_window();
  auto lock = lock_catalogue();
  window->start_sync();
  SyncWorker* running = window->sync_worker.get();
  QTest::qWait(300);  // the running sync has read its roots and waits for the lock

  // A folder added meanwhile, as the folders dialog would, then closing the dialog.
  const QString second = home.file("roots/two");
  write_file(second + "/second.als");
  lock->exec("INSERT INTO scan_paths (path, last_scan) VALUES ('" + second.toStdString() + "', 0)");
  window->start_sync();
  window->start_sync();
  EXPECT_EQ(window->sync_worker.get(), running);
  EXPECT_TRUE(running->isRunning());
  EXPECT_FALSE(window->sync_button->isEnabled());

  lock->exec("COMMIT");
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->sync_worker.get() != running; }, 10000));
  wait_for_sync(*window);
  QStringList names = column(*window, W::COL_NAME);
  names.sort();
  EXPECT_EQ(names, QStringList({"first.als", "second.als"}));
  EXPECT_EQ(window->sync_button->text(), "Sync");
}

TEST_F(SyncCloseTest, ClosingTheFoldersDialogSyncsEvenWithoutAChange) {
  auto window = open_window();
  window->show();
  SyncWorker* startup_sync = window->sync_worker.get();
  for (QPushButton* opener : {window->manage_button, window->empty_add_folder_button}) {
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
    closer.start(10);
    opener->click();  // returns once the modal dialog has been closed
    EXPECT_NE(window->sync_worker.get(), startup_sync);
    startup_sync = window->sync_worker.get();
    wait_for_sync(*window);
  }
}

TEST_F(SyncCloseTest, CloseWithNoWorkerRunningSavesAndClosesAtOnce) {
  auto window = open_window();
  window->show();
  window->search_input->setText("drum");
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(ui_settings().contains("search_text"));  // the search is never remembered
  EXPECT_EQ(ui_settings().value("favorites_only").toString(), "false");
  EXPECT_EQ(ui_settings().value("status_value").toString(), "All");
}

TEST_F(SyncCloseTest, CloseWaitsForEveryWorkerConnectsEachOnceAndSavesOnlyAtTheFinalClose) {
  auto window = open_window();
  window->show();
  window->search_input->setText("kept");
  auto* worker = new StubbornWorker;
  window->analyze_worker.reset(worker);
  worker->start();

  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isEnabled());
  EXPECT_TRUE(worker->isInterruptionRequested());
  EXPECT_EQ(worker->finished_connections(), 1);
  QTest::qWait(100);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(ui_settings().contains("favorites_only"));

  worker->released = true;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  EXPECT_EQ(ui_settings().value("favorites_only").toString(), "false");
}

TEST_F(SyncCloseTest, CloseDuringASyncWaitsForItAndStartsNoRepeatedSync) {
  add_root("one", "song.als");
  auto window = open_window();
  window->show();
  auto lock = lock_catalogue();
  window->start_sync();
  SyncWorker* running = window->sync_worker.get();
  window->start_sync();  // remembered, but dropped by the close

  EXPECT_FALSE(window->close());
  EXPECT_FALSE(window->isEnabled());
  lock->exec("ROLLBACK");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
  EXPECT_EQ(window->sync_worker.get(), running);
  EXPECT_TRUE(running->isFinished());
}

TEST_F(SyncCloseTest, AWaitingWindowGreysItsControlsAndSaysItIsClosing) {
  struct Case {
    const char* language;
    const char* sync_text;
  };
  for (const Case& c : {Case{"en", "Closing..."}, Case{"zh", "关闭中..."}}) {
    ui_settings().setValue("language", c.language);
    auto window = open_window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A pixel of the Analyze Audio button's left padding, clear of its text.
    const auto analyze_background = [&] {
      const QImage image = window->analyze_button->grab().toImage();
      return QColor(image.pixel(6, image.height() / 2)).name();
    };
    EXPECT_EQ(analyze_background(), palette::ACCENT) << c.language;
    auto* worker = new StubbornWorker;
    window->analyze_worker.reset(worker);
    worker->start();

    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->sync_button->text(), c.sync_text);
    EXPECT_EQ(analyze_background(), palette::CONTROL) << c.language;
    for (const QWidget* control : {static_cast<QWidget*>(window->export_button),
                                   static_cast<QWidget*>(window->analyze_button),
                                   static_cast<QWidget*>(window->search_input)})
      EXPECT_EQ(control->palette().color(QPalette::Disabled, control->foregroundRole()).name(),
                palette::TEXT_DISABLED)
          << c.language << " " << control->metaObject()->className();

    worker->released = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000)) << c.language;
  }
}

// The sync ends before the close's zero-delay re-check runs: the re-check, the sync's end and its
// thread's end then reach the window in the order that once let the remembered request start a
// fresh sync with no close pending.
TEST_F(SyncCloseTest, SyncEndingBeforeTheCloseRecheckStartsNoRememberedSync) {
  add_root("one", "song.als");
  auto window = open_window();
  window->show();
  auto lock = lock_catalogue();
  window->start_sync();
  SyncWorker* running = window->sync_worker.get();
  window->start_sync();

  EXPECT_FALSE(window->close());
  lock->exec("ROLLBACK");
  ASSERT_TRUE(running->wait(10000));  // blocks the event loop: every notification is still queued
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
  EXPECT_EQ(window->sync_worker.get(), running);
  EXPECT_FALSE(window->sync_worker->isRunning());
}

TEST_F(SyncCloseTest, ClosesAtRandomMomentsNeverStartASyncAfterTheRequest) {
  for (const char* name : {"a", "b", "c", "d"}) {
    const QString root = add_root(name, "one.als");
    write_file(root + "/two.als");
    write_file(root + "/three.als");
  }
  std::mt19937 random(20260615);
  std::uniform_int_distribution<int> delay_ms(0, 40);
  for (int round = 0; round < 20; ++round) {
    auto window = open_window();
    window->show();
    window->start_sync();
    window->start_sync();  // remembered while the first runs
    QTest::qWait(delay_ms(random));
    SyncWorker* at_close = window->sync_worker.get();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000)) << "round " << round;
    EXPECT_EQ(window->sync_worker.get(), at_close) << "round " << round;
    EXPECT_FALSE(window->sync_worker->isRunning()) << "round " << round;
  }
}

}  // namespace
}  // namespace tracknook::test
