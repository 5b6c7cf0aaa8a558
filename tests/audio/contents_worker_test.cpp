/*
 * Tests a worker thread that reads the project files listed in a catalogue database, using the
 * program CHILD, and stores what it finds in project_contents. SetUp builds a fresh catalogue
 * schema in a temporary directory and writes five projects to disk. It also adds a sixth catalogue
 * row, Gone, whose file never exists. run_worker runs one ContentsWorker to its end and captures
 * what it prints. The tests check which projects are read and with what status, that an unchanged
 * project is skipped on the next run, and how an interrupted run stops. A last test checks
 * resolve_sample_path on its own.
 */
#include "audio/contents_worker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "audio/project_file_fixtures.h"
#include "core/database/connection.h"

namespace tracknook {
namespace {

const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);
const QString FIXTURES = QStringLiteral(TRACKNOOK_SOURCE_DIR "/tests/fixtures/project_contents");

class ContentsWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    open_db(db, [](Connection& c) {
      c.database().exec(
          "CREATE TABLE projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, "
          "parent TEXT, bpm TEXT, key_sig TEXT, year TEXT, mtime REAL)");
      c.database().exec("CREATE TABLE app_preferences (key TEXT PRIMARY KEY, value TEXT)");
      add_project_contents_tables(c);
      add_machine_state_tables(c);
    });
    ASSERT_TRUE(QDir().mkpath(path("Mix")));
    ASSERT_TRUE(QFile::copy(FIXTURES + "/song.rpp", path("Mix/Mix.rpp")));
    ASSERT_TRUE(
        test::write_file(path("Beat/Beat.flp"), test::FlpWriter().dword_event(156, 90000).file()));
    // Starts like a gzip stream but is not one, so reading it fails and its row gets
    // CONTENTS_FAILED rather than no row.
    ASSERT_TRUE(test::write_file(path("Broken/Broken.als"), "\x1f\x8b not gzip"));
    // Any content works here; the test only expects CONTENTS_UNSUPPORTED for a Bitwig project.
    ASSERT_TRUE(test::write_file(path("Song/Song.bwproject"), "bitwig"));
    ASSERT_TRUE(test::write_logic_alternative(path("Tune.logicx"), "000",
                                              test::logic_metadata(100, "A", "minor")));
    // Gone/Gone.als gets a catalogue row but no file, and the tests expect it to get no contents
    // row.
    for (const char* name : {"Mix/Mix.rpp", "Beat/Beat.flp", "Broken/Broken.als",
                             "Song/Song.bwproject", "Tune.logicx", "Gone/Gone.als"})
      open_db(db, [&](Connection& c) {
        c.exec("INSERT INTO projects (path, name) VALUES (?, 'n')", path(name));
      });
  }

  void TearDown() override {
    // waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at all,
    // so a CHILD process left running or unreaped by the worker fails the test.
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
  }

  QString path(const QString& name) const { return dir.filePath(name); }

  int run_worker() {
    ContentsWorker worker(db, CHILD);
    int reported_read = -1;
    // Without a context object the lambda runs on the emitting thread, so reported_read is set
    // before wait() returns.
    QObject::connect(&worker, &ContentsWorker::finished_contents,
                     [&](int read, int) { reported_read = read; });
    testing::internal::CaptureStdout();
    worker.start();
    worker.wait();
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reported_read, worker.files_read());
    return worker.files_read();
  }

  std::optional<ContentsRow> row(const QString& name) {
    return open_db(db, [&](Connection& c) { return project_contents_row(c, path(name)); });
  }

  QTemporaryDir dir;
  const QString db = dir.filePath("catalogue.db");
  std::string printed;
};

TEST_F(ContentsWorkerTest, ReadsChangedProjectsOnceAndAgainWhenTheyChange) {
  // Bitwig and the missing Gone project are not counted, but the broken Ableton file is.
  EXPECT_EQ(run_worker(), 4);  // the Reaper, FL Studio, Ableton and Logic files
  const auto mix = row("Mix/Mix.rpp");
  ASSERT_TRUE(mix);
  EXPECT_EQ(mix->status, CONTENTS_READ);
  EXPECT_EQ(mix->version, "REAPER 7.15");
  EXPECT_EQ(mix->time_signature, "3/4");
  EXPECT_EQ(mix->plugins.size(), 4u);
  ASSERT_EQ(mix->samples.size(), 2u);
  EXPECT_EQ(mix->samples[0].resolved_path, path("Mix/Audio/kick 01.wav"));
  EXPECT_EQ(mix->stamp.size, QFileInfo(path("Mix/Mix.rpp")).size());
  EXPECT_EQ(row("Beat/Beat.flp")->tempo, 90);
  EXPECT_EQ(row("Broken/Broken.als")->status, CONTENTS_FAILED);
  EXPECT_EQ(row("Song/Song.bwproject")->status, CONTENTS_UNSUPPORTED);
  EXPECT_FALSE(row("Tune.logicx")->plugins_readable);
  EXPECT_EQ(row("Gone/Gone.als"), std::nullopt);
  // The failed Ableton read is reported on stdout, which run_worker captured into printed.
  EXPECT_NE(printed.find("[!] Project File Error: "), std::string::npos) << printed;

  // The stored stamps still match the files on disk, so nothing is read again.
  EXPECT_EQ(run_worker(), 0) << "nothing changed, nothing read";

  // A rewritten file and a package whose inner file changed are read again.
  QFile file(path("Beat/Beat.flp"));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Moving the time a minute ahead changes the stamp even when the test runs within the same
  // second as SetUp.
  file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  file.close();
  // Only a file inside the Logic package changes, yet the package is read again, so its stamp must
  // cover its inner files.
  QFile metadata(path("Tune.logicx/Alternatives/000/MetaData.plist"));
  ASSERT_TRUE(metadata.open(QIODevice::ReadWrite));
  metadata.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  metadata.close();
  // Exactly the FL Studio file and the Logic package.
  EXPECT_EQ(run_worker(), 2);
}

// Interrupted after the first project written (the Bitwig one, recorded without the process)
// and after the second (the first read, while the next request is already with the process).
TEST_F(ContentsWorkerTest, AnInterruptedRunStopsAfterTheProjectItIsOn) {
  for (const int stop_after : {1, 2}) {
    // Each pass starts from an empty project_contents, so every project needs reading again.
    open_db(db, [](Connection& c) { c.exec("DELETE FROM project_contents"); });
    ContentsWorker worker(db, CHILD, ANALYSIS_DEADLINE, 1);
    // Runs on the worker's thread, as the window's request would arrive between two projects.
    QObject::connect(
        &worker, &ContentsWorker::contents_progress, &worker,
        [&](int current, int) {
          // With the worker as context and a direct connection, this runs on the worker thread as
          // progress is emitted, so the flag is set before the worker moves to the next project.
          if (current == stop_after) worker.requestInterruption();
        },
        Qt::DirectConnection);
    testing::internal::CaptureStdout();
    worker.start();
    worker.wait();
    testing::internal::GetCapturedStdout();
    // The project in hand is still written, but the run goes no further: stop_after 1 gives 0 read
    // and 1 row, stop_after 2 gives 1 read and 2 rows.
    EXPECT_EQ(worker.files_read(), stop_after - 1);
    const int written = open_db(db, [](Connection& c) {
      SQLite::Statement q = c.prepare("SELECT COUNT(*) FROM project_contents");
      q.executeStep();
      return q.getColumn(0).getInt();
    });
    EXPECT_EQ(written, stop_after);
  }
}

// Relative paths are joined to the project's folder and normalised. A .logicx package counts as
// that folder. Absolute POSIX paths stay as they are, and drive letters, %...% placeholders and
// UNC paths give an empty string.
TEST(ContentsWorkerPaths, ResolvesStoredSamplePaths) {
  EXPECT_EQ(resolve_sample_path("/m/Song/Song.als", "Samples/../Samples/kick.wav"),
            "/m/Song/Samples/kick.wav");
  EXPECT_EQ(resolve_sample_path("/m/Tune.logicx", "Audio Files/a.wav"),
            "/m/Tune.logicx/Audio Files/a.wav");
  EXPECT_EQ(resolve_sample_path("/m/Beat.flp", "/abs/kick.wav"), "/abs/kick.wav");
  EXPECT_EQ(resolve_sample_path("/m/Beat.flp", "%FLStudioUserData%\\kick.wav"), "");
  EXPECT_EQ(resolve_sample_path("/m/Beat.flp", "C:\\Samples\\kick.wav"), "");
  EXPECT_EQ(resolve_sample_path("/m/Song.als", "E:/Library/kick.aif"), "");
  EXPECT_EQ(resolve_sample_path("/m/Song.als", "\\\\nas\\share\\kick.aif"), "");
}

}  // namespace
}  // namespace tracknook
