// The reading of project contents after a sync: its rows, nothing read again when nothing
// changed, its quiet progress in the footer, a sync or a close while it runs, and the analysis
// processes it shares with a batch.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cerrno>

#include "audio/audio_fixtures.h"
#include "audio/contents_worker.h"
#include "core/database/project_contents_store.h"
#include "main_window_fixture.h"
#include "message_box_watcher.h"

namespace tracknook::test {
namespace {

using W = TrackNookWindow;
const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);
const QString SONG =
    QStringLiteral(TRACKNOOK_SOURCE_DIR "/tests/fixtures/project_contents/song.rpp");

// The processes this one has started and not yet reaped.
int child_processes() {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return -1;
  const QByteArray own = QByteArray::number(static_cast<qint64>(::getpid()));
  while (const dirent* entry = ::readdir(proc)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(entry->d_name)));
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || !stat.open(QIODevice::ReadOnly))
      continue;
    // pid (name) state ppid ...: the name may hold spaces, so count from its closing bracket.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1] == own) ++count;
  }
  ::closedir(proc);
  return count;
}

class ContentsReadingTest : public MainWindowTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a process was left";
    MainWindowTest::TearDown();
  }

  // A scan root holding Reaper projects (copies of one project) with these names.
  QString add_root(const QStringList& names) {
    const QString root = home.file("roots/studio");
    for (const QString& name : names) {
      QDir().mkpath(root + "/" + name);
      EXPECT_TRUE(QFile::copy(SONG, root + "/" + name + "/" + name + ".rpp"));
    }
    open_db(db_path, [&](Connection& conn) {
      conn.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
    });
    return root;
  }

  // The window with the fake analysis child, after its start-up sync.
  std::unique_ptr<TrackNookWindow> open_reading_window(int processes = 2) {
    auto window = std::make_unique<TrackNookWindow>(TRACKNOOK_CONFIG);
    window->analysis_program = CHILD;
    window->analysis_processes = processes;
    wait_for_sync(*window);
    return window;
  }

  static ContentsWorker* reader(const TrackNookWindow& window) {
    return static_cast<ContentsWorker*>(window.contents_worker.get());
  }

  static void wait_for_read(TrackNookWindow& window) {
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return window.contents_worker && window.contents_worker->isFinished() &&
                 !window.contents_progress;
        },
        15000));
  }

  int contents_rows(const QString& status = CONTENTS_READ) {
    return open_db(db_path, [&](Connection& conn) {
      SQLite::Statement q = conn.prepare("SELECT COUNT(*) FROM project_contents WHERE status = ?");
      Connection::bind_all(q, status);
      q.executeStep();
      return q.getColumn(0).getInt();
    });
  }
};

TEST_F(ContentsReadingTest, ASyncReadsWhatChangedAndAReSyncWithNothingChangedReadsNothing) {
  const QString root = add_root({"One", "Two", "Three"});
  auto window = open_reading_window();
  ASSERT_TRUE(window->contents_worker) << "the sync's end starts the read";
  wait_for_read(*window);
  EXPECT_EQ(reader(*window)->files_read(), 3);
  EXPECT_EQ(contents_rows(), 3);
  const auto one = open_db(
      db_path, [&](Connection& conn) { return project_contents_row(conn, root + "/One/One.rpp"); });
  ASSERT_TRUE(one);
  EXPECT_EQ(one->version, "REAPER 7.15");
  EXPECT_FALSE(window->contents_progress_label->isVisibleTo(window.get()));

  const QPointer<QThread> first = window->contents_worker.get();
  window->start_sync();
  wait_for_sync(*window);
  ASSERT_TRUE(window->contents_worker && !first) << "every sync's end starts a new read";
  wait_for_read(*window);
  EXPECT_EQ(reader(*window)->files_read(), 0);

  // A project saved again is read again, alone.
  QFile file(root + "/Two/Two.rpp");
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("\n");
  file.close();
  window->start_sync();
  wait_for_sync(*window);
  wait_for_read(*window);
  EXPECT_EQ(reader(*window)->files_read(), 1);
}

// One process reads "A" and then waits on "hang" until it is stopped: the progress stays on
// screen meanwhile.
TEST_F(ContentsReadingTest, TheFooterShowsTheProgressInEitherLanguageAndASyncRestartsTheRead) {
  add_root({"A", "hang"});
  auto window = open_reading_window(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->contents_progress.has_value(); }, 10000));
  EXPECT_TRUE(window->contents_progress_label->isVisibleTo(window.get()));
  EXPECT_EQ(window->contents_progress_label->text(), "Reading projects 1 / 2");
  window->set_language("zh");
  EXPECT_EQ(window->contents_progress_label->text(), QString::fromUtf8("正在读取工程 1 / 2"));
  window->set_language("en");

  // A sync stops the read; the read after it takes only what is still unread.
  const QPointer<QThread> first = window->contents_worker.get();
  window->start_sync();
  wait_for_sync(*window);
  // The sync may end before the read has stopped its process: the new read then follows it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 5000))
      << "the stopped read was followed by a new one";
  EXPECT_TRUE(window->contents_worker->isRunning()) << "waiting on the hanging project again";
  EXPECT_EQ(reader(*window)->files_read(), 0);
  EXPECT_EQ(contents_rows(), 1);
}

TEST_F(ContentsReadingTest, ClosingDuringAReadStopsItAndClosesTheWindow) {
  add_root({"A", "hang"});
  auto window = open_reading_window(1);
  window->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->contents_progress.has_value(); }, 10000));
  QPointer<ContentsWorker> worker = reader(*window);

  EXPECT_FALSE(window->close()) << "the window waits for the read";
  EXPECT_FALSE(window->isEnabled());
  EXPECT_FALSE(window->contents_progress_label->isVisibleTo(window.get()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
  EXPECT_TRUE(worker->isFinished());
  EXPECT_EQ(contents_rows(), 1);
}

// Work the user did not ask for reports its failure in one line, never in a box.
TEST_F(ContentsReadingTest, AMissingAnalysisProgramIsOneStatusLineAndNoBox) {
  add_root({"One", "Two", "Three"});
  MessageBoxWatcher boxes;
  auto window = std::make_unique<TrackNookWindow>(TRACKNOOK_CONFIG);
  window->analysis_program = home.file("missing/analysis-child");
  testing::internal::CaptureStdout();
  wait_for_sync(*window);
  wait_for_read(*window);
  const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
  EXPECT_EQ(printed.count("[!] Project Contents Error: "), 1) << printed.toStdString();
  EXPECT_TRUE(boxes.seen.isEmpty());
  EXPECT_EQ(contents_rows(), 0);
  EXPECT_TRUE(window->isEnabled());
}

// One process in all, and the read waits on a project that never answers: a batch takes the
// process at once instead of waiting for the read's deadline, and the read goes on after it.
TEST_F(ContentsReadingTest, ABatchDoesNotWaitForAProjectTheReadIsOn) {
  add_root({"hang"});
  const QString beat = home.file("music/Beat/Beat.als");
  write_file(beat);
  write_file(home.file("music/Beat/Beat.wav"));
  add_project({.name = "Beat.als", .path = beat});
  MessageBoxWatcher boxes;  // the batch's end notice
  auto window = open_reading_window(1);
  // Beat.als is read first; the request for "hang" went out before it was written.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->contents_progress.has_value(); }, 10000));
  ASSERT_TRUE(window->contents_worker->isRunning());
  window->start_analyze_all();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window->analyze_worker->isFinished() && window->analyze_button->isEnabled(); },
      10000));
  EXPECT_TRUE(column(*window, W::COL_BPM).contains("120"));
  EXPECT_TRUE(window->contents_worker->isRunning()) << "back on the project it gave up";
  EXPECT_TRUE(QTest::qWaitFor([&] { return child_processes() == 1; }, 10000));
}

// Two processes in all: a batch started while the read holds both gets them after the projects
// the read is on, and the read goes on afterwards. The exports are real audio, so that the batch
// lasts long enough to overlap the read.
TEST_F(ContentsReadingTest, ABatchAndTheReadTogetherNeverRunMoreProcessesThanTheBudget) {
  QStringList names;
  for (int i = 0; i < 60; ++i)
    names << QStringLiteral("Song %1").arg(i, 2, 10, QChar('0'));
  add_root(names);
  const std::vector<float> beat = click_track(120, 20);
  for (const char* name : {"Beat A", "Beat B", "Beat C", "Beat D"}) {
    const QString folder = home.file(QStringLiteral("music/") + name);
    write_file(folder + "/" + name + ".als");
    write_mono_wav(folder + "/" + name + ".wav", beat);
    add_project({.name = QString(name) + ".als", .path = folder + "/" + name + ".als"});
  }

  MessageBoxWatcher boxes;  // the batch's end notice
  int most_children = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout,
                   [&] { most_children = std::max(most_children, child_processes()); });
  sampler.start(2);
  auto window = open_reading_window(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->contents_progress.has_value(); }, 10000));
  EXPECT_TRUE(window->contents_worker->isRunning());
  window->start_analyze_all();
  ASSERT_TRUE(window->analyze_worker);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return window->analyze_worker->isFinished() && window->analyze_button->isEnabled(); },
      60000));
  wait_for_read(*window);
  sampler.stop();

  EXPECT_EQ(contents_rows(), 60);
  const int analysed = open_db(db_path, [](Connection& conn) {
    SQLite::Statement q = conn.prepare(
        "SELECT COUNT(*) FROM projects WHERE name LIKE 'Beat %' AND bpm NOT IN ('-', 'Err')");
    q.executeStep();
    return q.getColumn(0).getInt();
  });
  EXPECT_EQ(analysed, 4);
  EXPECT_LE(window->process_budget()->most_in_use(), 2);
  EXPECT_LE(most_children, 2);
  EXPECT_GE(most_children, 1);
}

}  // namespace
}  // namespace tracknook::test
