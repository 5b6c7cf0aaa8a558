/*
 * Runs the batch analysis worker against a catalogue in a temporary folder and the child program
 * named by FAKE_ANALYSIS_CHILD, and checks what each batch writes, skips or keeps. SetUp creates
 * the two tables and three projects. The run helper builds an AnalyzeWorker with an audio finder
 * that records each project's DAW and throws for chosen paths, connects the worker's four signals
 * directly so they are recorded in the thread that emits them, runs the worker to its end and
 * captures its standard output. The helpers project and history then read the catalogue back, and
 * TearDown checks that no child process is left behind.
 */
#include "audio/analyze_worker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <SQLiteCpp/Database.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "audio/project_file_fixtures.h"
#include "core/database/connection.h"

namespace tracknook {
namespace {

const QString CHILD = QStringLiteral(FAKE_ANALYSIS_CHILD);

// The two tables the worker touches, as a newly created catalogue declares them.
constexpr char SCHEMA[] = R"sql(
CREATE TABLE projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, parent TEXT,
  bpm TEXT, key_sig TEXT, year TEXT, mtime REAL, favorite INTEGER NOT NULL DEFAULT 0,
  project_type TEXT NOT NULL DEFAULT '-', notes TEXT NOT NULL DEFAULT '',
  analyzed_audio TEXT NOT NULL DEFAULT '', detected_bpm TEXT NOT NULL DEFAULT '-',
  analysis_basis TEXT NOT NULL DEFAULT '', analysis_error TEXT NOT NULL DEFAULT '');
CREATE TABLE analysis_history (id INTEGER PRIMARY KEY AUTOINCREMENT,
  project_path TEXT NOT NULL, bpm TEXT NOT NULL, key_sig TEXT NOT NULL,
  analyzed_audio TEXT NOT NULL, created_at REAL NOT NULL);
)sql";

// The four columns the worker sets, compared as a whole so one assertion covers a row.
struct Project {
  QString bpm, key_sig, analyzed_audio, detected_bpm;
  bool operator==(const Project&) const = default;
};

// Lets gtest print rows in failure messages instead of raw bytes.
void PrintTo(const Project& p, std::ostream* os) {
  *os << '(' << p.bpm.toStdString() << ", " << p.key_sig.toStdString() << ", "
      << p.analyzed_audio.toStdString() << ", " << p.detected_bpm.toStdString() << ')';
}

// created_at is left out here and checked against the clock in history instead.
struct HistoryRow {
  QString project_path, bpm, key_sig, analyzed_audio;
  bool operator==(const HistoryRow&) const = default;
};

void PrintTo(const HistoryRow& h, std::ostream* os) {
  *os << '(' << h.project_path.toStdString() << ", " << h.bpm.toStdString() << ", "
      << h.key_sig.toStdString() << ", " << h.analyzed_audio.toStdString() << ')';
}

class AnalyzeWorkerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    open_db(db_path, [](Connection& db) { db.database().exec(SCHEMA); });
    // Three projects: one never analysed (NULL values), one without audio, one analysed before.
    add("/p/one.als", nullptr, nullptr, nullptr, "");
    // /p/one.als has NULL daw, bpm and key, /p/two.als the "-" placeholders, /p/three.als earlier
    // results.
    add("/p/two.als", "Ableton", "-", "-", "");
    add("/p/three.als", "Ableton", "98", "C major", "/old/three.wav");
    // /p/two.als has no audio, so in a run over ALL it is the one skipped project.
    audio = {{"/p/one.als", "/a/one.wav"}, {"/p/three.als", "/a/three.wav"}};
  }

  void TearDown() override {
    // waitpid(-1, WNOHANG) fails with ECHILD only when this process has no child at all, running
    // or unreaped, so a leftover analysis process fails the test.
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
  }

  // Templated so nullptr binds as SQL NULL while strings bind as text.
  template <class Daw, class Bpm, class Key>
  void add(const QString& path, Daw daw, Bpm bpm, Key key, const QString& analyzed_audio) {
    open_db(db_path, [&](Connection& db) {
      db.exec("INSERT INTO projects (path, daw, bpm, key_sig, analyzed_audio) VALUES (?,?,?,?,?)",
              path, daw, bpm, key, analyzed_audio);
    });
  }

  Project project(const QString& path) {
    return open_db(db_path, [&](Connection& db) {
      auto select = db.prepare(
          "SELECT bpm, key_sig, analyzed_audio, detected_bpm FROM projects WHERE path=?");
      Connection::bind_all(select, path);
      // A missing row gives an empty Project rather than a failure.
      if (!select.executeStep()) return Project{};
      return Project{column_text(select, 0), column_text(select, 1), column_text(select, 2),
                     column_text(select, 3)};
    });
  }

  std::vector<HistoryRow> history() {
    return open_db(db_path, [&](Connection& db) {
      auto select = db.prepare(
          "SELECT project_path, bpm, key_sig, analyzed_audio, created_at FROM analysis_history "
          "ORDER BY id");
      std::vector<HistoryRow> rows;
      const qint64 now = QDateTime::currentSecsSinceEpoch();
      while (select.executeStep()) {
        // created_at, in seconds since the epoch, must lie within 60 s of now, so each row was
        // written during this test.
        EXPECT_NEAR(select.getColumn(4).getDouble(), now, 60);
        rows.push_back({column_text(select, 0), column_text(select, 1), column_text(select, 2),
                        column_text(select, 3)});
      }
      return rows;
    });
  }

  // Runs a batch to its end; returns its signals in order as "progress 1/3" and "finished 1",
  // and its standard output in `output`. The projects written are in `written`.
  std::vector<std::string> run(const QStringList& paths, QString program = CHILD,
                               std::function<void(AnalyzeWorker&, int)> on_progress = {},
                               bool pass_over_settled = false, int processes = 1) {
    // Runs on the worker's threads, several at once when processes is above 1, hence the lock
    // around daws_seen; failing_audio_path throws a plain error, vanishing_audio_path throws
    // AudioFileVanished, and a project with no entry in audio gets nullopt.
    AnalyzeWorker::AudioFinder find_audio = [this](const QString& path, const QString& daw) {
      {
        std::lock_guard lock(mutex);
        daws_seen[path] = daw;
      }
      if (path == failing_audio_path) throw std::runtime_error("folder cannot be listed");
      if (path == vanishing_audio_path)
        throw AudioFileVanished("cannot read the modification time of '" +
                                audio[path].toStdString() + "'");
      const auto found = audio.find(path);
      return found == audio.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    AnalyzeWorker worker(paths, db_path, std::move(program), find_audio, pass_over_settled,
                         processes);
    std::vector<std::string> events;
    // Cleared here so a test that runs several batches sees only the latest one's projects.
    written.clear();
    // With several processes the signals come from several threads.
    std::mutex events_mutex;
    const auto record = [&](std::string event) {
      std::lock_guard lock(events_mutex);
      events.push_back(std::move(event));
    };
    // Direct connections run each lambda in the emitting thread at once, so no event loop is
    // needed here and events keep the order they were emitted in.
    QObject::connect(
        &worker, &AnalyzeWorker::progress_update, &worker,
        [&](int current, int total) {
          record("progress " + std::to_string(current) + "/" + std::to_string(total));
          // Gives a test a hook at each progress step, e.g. to start an interruption after the
          // first project.
          if (on_progress) on_progress(worker, current);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &AnalyzeWorker::project_written, &worker,
        [&](const QString& path, const catalogue::StoredAnalysis&) {
          std::lock_guard lock(events_mutex);
          written.push_back(path);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &AnalyzeWorker::failed_analysis, &worker,
        [&](const QString&) { record("failed"); }, Qt::DirectConnection);
    QObject::connect(
        &worker, &AnalyzeWorker::finished_analysis, &worker,
        [&](int skipped) { record("finished " + std::to_string(skipped)); }, Qt::DirectConnection);
    // wait blocks until the worker's thread returns, so every signal has been recorded before
    // events is returned.
    testing::internal::CaptureStdout();
    worker.start();
    worker.wait();
    output = testing::internal::GetCapturedStdout();
    return events;
  }

  // Declared before db_path, so member order initialises db_path from a constructed dir.
  QTemporaryDir dir;
  const QString db_path = dir.filePath("catalogue.db");
  std::map<QString, QString> audio;  // project path -> audio path
  QString failing_audio_path;
  QString vanishing_audio_path;
  std::mutex mutex;
  std::map<QString, QString> daws_seen;
  std::string output;
  std::vector<QString> written;
};

const QStringList ALL = {"/p/one.als", "/p/two.als", "/p/three.als"};

// /p/two.als has no audio and is the one skipped; the fake child answers 120 and a key equal to
// the audio's base name, e.g. "one" for /a/one.wav, which ties each row to its own file.
TEST_F(AnalyzeWorkerTest, AnalysesEveryProjectWithAudioAndCountsTheOthersAsSkipped) {
  EXPECT_EQ(run(ALL), (std::vector<std::string>{"progress 1/3", "progress 2/3", "progress 3/3",
                                                "finished 1"}));
  EXPECT_EQ(project("/p/one.als"), (Project{"120", "one", "/a/one.wav", "120"}));
  EXPECT_EQ(project("/p/two.als"), (Project{"-", "-", "", "-"}));
  EXPECT_EQ(project("/p/three.als"), (Project{"120", "three", "/a/three.wav", "120"}));
  // History keeps each analysed project's values from before the run, NULL read back as "-" and
  // ""; /p/two.als gets no row.
  EXPECT_EQ(history(),
            (std::vector<HistoryRow>{{"/p/one.als", "-", "-", ""},
                                     {"/p/three.als", "98", "C major", "/old/three.wav"}}));
  // The NULL daw of /p/one.als reaches the finder as an empty string.
  EXPECT_EQ(daws_seen["/p/one.als"], "");
  EXPECT_EQ(daws_seen["/p/three.als"], "Ableton");
  EXPECT_EQ(output.find("[!]"), std::string::npos) << output;
}

// A path with no row still advances progress but is neither skipped nor handed to the finder.
TEST_F(AnalyzeWorkerTest, APathWhoseRowVanishedIsPassedOverWithoutCountingAsSkipped) {
  EXPECT_EQ(
      run({"/p/one.als", "/p/gone.als", "/p/three.als"}),
      (std::vector<std::string>{"progress 1/3", "progress 2/3", "progress 3/3", "finished 0"}));
  EXPECT_EQ(daws_seen.count("/p/gone.als"), 0u);
  EXPECT_EQ(history().size(), 2u);
}

TEST_F(AnalyzeWorkerTest, ACrashStoresErrAndTheNextProjectGetsANewProcess) {
  audio["/p/one.als"] = "/a/segv.wav";
  EXPECT_EQ(run(ALL).back(), "finished 1");
  EXPECT_EQ(project("/p/one.als"), (Project{"Err", "Err", "/a/segv.wav", "Err"}));
  EXPECT_EQ(project("/p/three.als"), (Project{"120", "three", "/a/three.wav", "120"}));
  EXPECT_EQ(history().size(), 2u);
}

// With one process or two, an interruption while files are being analysed ends every process
// (TearDown checks that none is left) and keeps what had finished.
TEST_F(AnalyzeWorkerTest, AnInterruptionStopsEveryProcessAndKeepsTheFinishedProjectsOnly) {
  // Both remaining projects hang, so after the first progress nothing else finishes before the
  // interruption.
  audio["/p/two.als"] = "/a/hang.wav";
  audio["/p/three.als"] = "/a/hang-three.wav";
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    std::thread interrupter;
    // The thread is started from the progress slot and interrupts 300 ms later, while the others
    // hang.
    const auto interrupt_soon = [&](AnalyzeWorker& worker, int) {
      interrupter = std::thread([&worker] {
        QThread::msleep(300);  // the other projects are hanging in their processes by then
        worker.requestInterruption();
      });
    };
    // Interrupted projects are neither counted as skipped nor reported as progress.
    EXPECT_EQ(run(ALL, CHILD, interrupt_soon, false, processes),
              (std::vector<std::string>{"progress 1/3", "finished 0"}));
    // Joined before the next round assigns to interrupter, since assigning to a joinable
    // std::thread terminates the program.
    interrupter.join();
    EXPECT_EQ(written, std::vector<QString>{"/p/one.als"});
    EXPECT_EQ(project("/p/one.als"), (Project{"120", "one", "/a/one.wav", "120"}));
    EXPECT_EQ(project("/p/two.als"), (Project{"-", "-", "", "-"}));
    // The interrupted project keeps its earlier values untouched.
    EXPECT_EQ(project("/p/three.als"), (Project{"98", "C major", "/old/three.wav", "-"}));
    EXPECT_EQ(history(), (std::vector<HistoryRow>{{"/p/one.als", "-", "-", ""}}));
    // Puts /p/one.als and history back as SetUp left them, so the two-process round starts from
    // the same state.
    open_db(db_path, [](Connection& db) {
      db.exec("UPDATE projects SET bpm = '-', key_sig = '-', analyzed_audio = '' WHERE path = ?",
              QStringLiteral("/p/one.als"));
      db.exec("DELETE FROM analysis_history");
    });
  }
}

// Two processes share the batch: every result lands in its own project's row, and a crash costs
// the one file it happened on.
TEST_F(AnalyzeWorkerTest, TwoProcessesWriteEveryResultToItsOwnRowAndACrashCostsOneFile) {
  // Eight fresh projects, the fourth of them set to crash its process.
  QStringList batch;
  for (int i = 0; i < 8; ++i) {
    const QString path = QStringLiteral("/r/song%1.als").arg(i);
    add(path, "Ableton", "-", "-", "");
    audio[path] = i == 3 ? QStringLiteral("/a/segv.wav") : QStringLiteral("/a/song%1.wav").arg(i);
    batch << path;
  }
  auto events = run(batch, CHILD, {}, false, 2);
  // Eight progress events and one finished: the crash counts as progress, not as skipped.
  ASSERT_EQ(events.size(), 9u);
  EXPECT_EQ(events.back(), "finished 0");
  // Each finished project counts once, whichever process finished it.
  events.pop_back();
  // Progress arrives in any order across the two threads; after sorting, "progress 1/8" to
  // "progress 8/8" must each appear once, which sorts correctly as strings while counts stay
  // single digits.
  std::sort(events.begin(), events.end());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(events[i], "progress " + std::to_string(i + 1) + "/8");
  EXPECT_EQ(written.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const QString path = batch[i];
    // Keys come from each project's own audio name, so a result written to the wrong row would
    // show.
    const Project expected =
        i == 3 ? Project{"Err", "Err", "/a/segv.wav", "Err"}
               : Project{"120", QStringLiteral("song%1").arg(i), audio[path], "120"};
    EXPECT_EQ(project(path), expected) << path.toStdString();
  }
  EXPECT_EQ(history().size(), 8u);
  EXPECT_NE(output.find("[!] Analysis process ended unexpectedly while reading /a/segv.wav"),
            std::string::npos)
      << output;
}

// The finder throws AudioFileVanished for /p/two.als: its message is printed as a skipped line,
// the row is untouched and it counts as skipped.
TEST_F(AnalyzeWorkerTest, AnAudioFileThatVanishesCostsOnlyItsProject) {
  audio["/p/two.als"] = "/a/two.wav";
  vanishing_audio_path = "/p/two.als";
  EXPECT_EQ(run(ALL), (std::vector<std::string>{"progress 1/3", "progress 2/3", "progress 3/3",
                                                "finished 1"}));
  EXPECT_EQ(project("/p/one.als"), (Project{"120", "one", "/a/one.wav", "120"}));
  EXPECT_EQ(project("/p/two.als"), (Project{"-", "-", "", "-"}));
  EXPECT_EQ(project("/p/three.als"), (Project{"120", "three", "/a/three.wav", "120"}));
  EXPECT_EQ(history().size(), 2u);
  EXPECT_EQ(output,
            "[*] Analyzing Audio: /a/one.wav\n"
            "[!] Analysis Skipped: cannot read the modification time of '/a/two.wav'\n"
            "[*] Analyzing Audio: /a/three.wav\n");
}

// No path means no process is started, so the missing program causes no error and nothing is
// printed.
TEST_F(AnalyzeWorkerTest, AnEmptyBatchStartsNoProcessAndStillFinishes) {
  EXPECT_EQ(run({}, QStringLiteral("/nonexistent/analysis-child")),
            (std::vector<std::string>{"finished 0"}));
  EXPECT_EQ(output, "");
}

// Each project is written as it finishes: a failure costs the project it happened on and the
// batch goes on; only a failure that stops every project (no analysis process) ends it.
TEST_F(AnalyzeWorkerTest, AFailureOnTheThirdOfFiveProjectsKeepsTheOtherFour) {
  // Five fresh projects; c, the third, fails in a different way in each case.
  QStringList batch;
  for (const char* name : {"a", "b", "c", "d", "e"}) {
    const QString path = QStringLiteral("/q/%1.als").arg(name);
    add(path, "Ableton", "-", "-", "");
    audio[path] = QStringLiteral("/a/%1.wav").arg(name);
    batch << path;
  }
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string line;  // the one error line
    std::string finished;
  };
  // A trigger aborting the update of /q/c.als gives a worker error line and no skip; a finder
  // failure gives a skipped line and one skip. Neither emits failed_analysis.
  const Case cases[] = {
      {"its write fails",
       [&] {
         open_db(db_path, [](Connection& db) {
           db.database().exec(
               "CREATE TRIGGER fail BEFORE UPDATE ON projects WHEN NEW.path = '/q/c.als' "
               "BEGIN SELECT RAISE(ABORT, 'disk is on fire'); END");
         });
       },
       "[!] Analysis Worker Error: disk is on fire (/q/c.als)\n", "finished 0"},
      {"its audio selection fails", [&] { failing_audio_path = "/q/c.als"; },
       "[!] Analysis Skipped: folder cannot be listed\n", "finished 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets rows and history so the second case starts as the first did.
    open_db(db_path, [](Connection& db) {
      db.exec("UPDATE projects SET bpm = '-', key_sig = '-', analyzed_audio = ''");
      db.exec("DELETE FROM analysis_history");
    });
    c.arrange();
    const auto events = run(batch);
    EXPECT_EQ(events.back(), c.finished);
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 0);
    EXPECT_NE(output.find(c.line), std::string::npos) << output;
    for (const QString& path : batch)
      EXPECT_EQ(project(path).bpm, path == "/q/c.als" ? "-" : "120") << path.toStdString();
    // Four history rows: c gets none in either case.
    EXPECT_EQ(history().size(), 4u);
    // Dropped and cleared here so the next case meets only its own failure.
    open_db(db_path, [](Connection& db) { db.database().exec("DROP TRIGGER IF EXISTS fail"); });
    failing_audio_path.clear();
  }
}

// A program that cannot start stops every project: failed_analysis, then finished with 0, and no
// history.
TEST_F(AnalyzeWorkerTest, AnAnalysisProcessThatCannotStartEndsTheBatchWithTheErrorLine) {
  const auto events = run(ALL, QStringLiteral("/nonexistent/analysis-child"));
  EXPECT_EQ(events, (std::vector<std::string>{"failed", "finished 0"}));
  // rfind at position 0 tests that the output starts with the line.
  EXPECT_EQ(output.rfind("[!] Analysis Worker Error: Cannot start the analysis process", 0), 0u)
      << output;
  EXPECT_TRUE(history().empty());
}

// A project whose values came from its project file and which has no audio is passed over by
// Analyze Audio until its project file changes; Force takes it whatever.
TEST_F(AnalyzeWorkerTest, AStatedTempoWithoutAudioIsNotRetakenUntilItsFileChanges) {
  // The project file states 122 and has no audio; these runs pass over settled projects.
  const QString path = dir.filePath("Stated.als");
  ASSERT_TRUE(test::write_file(path, test::gzip(test::ableton_set("MainTrack", "122"))));
  add(path, "Ableton", "-", "-", "");
  EXPECT_EQ(run({path}, CHILD, {}, true).back(), "finished 0");
  // Key stays "-" and audio "", while detected_bpm takes the stated 122.
  EXPECT_EQ(project(path), (Project{"122", "-", "", "122"}));

  // Taken again, the project file would be read by a process that cannot start.
  const QString no_process = QStringLiteral("/nonexistent/analysis-child");
  // With the project file unchanged it is passed over; the empty output shows no process start was
  // tried.
  EXPECT_EQ(run({path}, no_process, {}, true).back(), "finished 0");
  EXPECT_EQ(output, "");
  // Without passing over, the same project is taken and the failed start prints a worker error.
  EXPECT_EQ(run({path}, no_process, {}, false).back(), "finished 0");
  EXPECT_NE(output.find("[!] Analysis Worker Error: "), std::string::npos) << output;

  // Rewriting the file changes it, so the next passing-over run reads it again and takes 124.5.
  ASSERT_TRUE(test::write_file(path, test::gzip(test::ableton_set("MainTrack", "124.5"))));
  EXPECT_EQ(run({path}, CHILD, {}, true).back(), "finished 0");
  EXPECT_EQ(project(path), (Project{"124.5", "-", "", "124.5"}));
  // Only the runs that changed a value wrote history.
  EXPECT_EQ(history().size(), 2u);
}

// Without an audio chooser of its own, the worker analyses the file that find_best_audio picks.
TEST_F(AnalyzeWorkerTest, AnalysesTheAudioFileChosenBesideTheProject) {
  // Empty files are enough: the worker's own chooser finds Song.wav beside Song.als.
  const QString folder = dir.filePath("Song Project");
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char* name : {"Song.als", "Song.wav"}) {
    QFile file(folder + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QString project_path = folder + "/Song.als";
  add(project_path, "Ableton", "-", "-", "");
  // Built without an AudioFinder, so the worker chooses audio itself.
  AnalyzeWorker worker({project_path}, db_path, CHILD);
  testing::internal::CaptureStdout();
  worker.start();
  worker.wait();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(project(project_path), (Project{"120", "Song", folder + "/Song.wav", "120"}));
}

TEST_F(AnalyzeWorkerTest, TempoComesFromTheFileNameThenTheProjectThenTheAudio) {
  using test::FlpWriter;
  // Event 156 with 140000 states 140, as the "d.flp" case shows.
  const QByteArray flp_140 = FlpWriter().dword_event(156, 140000).file();
  struct Case {
    const char* name;
    const char* project;  // file name in the temporary folder
    QByteArray contents;  // the project file, or for Logic its metadata
    std::optional<QString> audio;
    Project expected;
  };
  const QString old_audio = "/old/song.wav";
  const Case cases[] = {
      // The fake child estimates 120 for every file; with a BPM in the name that is the name's.
      {"file name first",
       "a.flp",
       flp_140,
       "/a/Song 128bpm.wav",
       {"120", "Song 128bpm", "/a/Song 128bpm.wav", "120"}},
      {"then the project",
       "b.flp",
       FlpWriter().dword_event(156, 140500).file(),
       "/a/song.wav",
       {"140.5", "song", "/a/song.wav", "140.5"}},
      {"then the audio",
       "c.flp",
       FlpWriter().word_event(64, 0).file(),
       "/a/song.wav",
       {"120", "song", "/a/song.wav", "120"}},
      {"a failed analysis keeps the stated tempo",
       "d.flp",
       flp_140,
       "/a/segv.wav",
       {"140", "Err", "/a/segv.wav", "140"}},
      {"Logic states tempo and key",
       "e.logicx",
       test::logic_metadata(92, "F#", "minor"),
       "/a/song.wav",
       {"92", "Gb Min", "/a/song.wav", "92"}},
      {"Logic's default C major leaves the key to the audio",
       "f.logicx",
       test::logic_metadata(92, "C", "major"),
       "/a/song.wav",
       {"92", "song", "/a/song.wav", "92"}},
      {"a bad project file leaves both to the audio",
       "g.als",
       "garbage",
       "/a/song.wav",
       {"120", "song", "/a/song.wav", "120"}},
      {"a crash reading the project leaves both to the audio",
       "segv.flp",
       flp_140,
       "/a/song.wav",
       {"120", "song", "/a/song.wav", "120"}},
      {"no audio but a stated tempo",
       "h.als",
       test::gzip(test::ableton_set("MainTrack", "122")),
       std::nullopt,
       {"122", "98", "", "122"}},
      {"no audio but a stated key",
       "i.logicx",
       test::logic_metadata(std::nullopt, "D", "minor"),
       std::nullopt,
       {"-", "D Min", "", "77"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(c.project);
    if (path.endsWith(".logicx"))
      ASSERT_TRUE(test::write_logic_alternative(path, "000", c.contents));
    else
      ASSERT_TRUE(test::write_file(path, c.contents));
    // Each project starts with bpm "-", key "98" and old audio, so each expected row shows which
    // values its sources replaced; the DAW is NULL.
    add(path, nullptr, "-", "98", old_audio);
    // For i.logicx the key starts as "-" and detected_bpm as 77, so a stated key alone is seen to
    // leave the tempo columns as they were.
    if (QString(c.project) == "i.logicx")
      open_db(db_path, [&](Connection& db) {
        db.exec("UPDATE projects SET key_sig='-', detected_bpm='77' WHERE path=?", path);
      });
    // Cleared so each case's project has only its own audio, or none.
    audio.clear();
    if (c.audio) audio[path] = *c.audio;
    EXPECT_EQ(run({path}).back(), "finished 0");
    EXPECT_EQ(project(path), c.expected);
    // The newest history row holds the project's values from before this run.
    const HistoryRow before{path, "-", QString(c.project) == "i.logicx" ? "-" : "98", old_audio};
    ASSERT_FALSE(history().empty());
    EXPECT_EQ(history().back(), before);
  }
}

// Bad.als is a gzip cut to 30 bytes and Silent.flp states no tempo; neither has audio, so both
// count as skipped, and only Bad.als prints a line.
TEST_F(AnalyzeWorkerTest, AProjectWithoutAudioIsSkippedUnlessItStatesAValue) {
  const QString bad = dir.filePath("Bad.als");
  const QString silent = dir.filePath("Silent.flp");
  ASSERT_TRUE(test::write_file(bad, test::gzip(test::ableton_set()).left(30)));
  ASSERT_TRUE(test::write_file(silent, test::FlpWriter().word_event(64, 0).file()));
  add(bad, "Ableton", "-", "-", "");
  add(silent, "FLStudio", "-", "-", "");
  EXPECT_EQ(run({bad, silent}).back(), "finished 2");
  EXPECT_EQ(project(bad), (Project{"-", "-", "", "-"}));
  EXPECT_TRUE(history().empty());
  // Found at 0 and with one newline in all, the error is the only line printed.
  EXPECT_EQ(output.find("[!] Project File Error: " + bad.toStdString() + ": "), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

TEST_F(AnalyzeWorkerTest, ACatalogueThatCannotBeOpenedEndsTheBatchWithTheErrorLine) {
  // Its folder does not exist, so the catalogue cannot be opened.
  AnalyzeWorker worker(ALL, dir.filePath("missing/catalogue.db"), CHILD,
                       [](const QString&, const QString&) { return std::optional<QString>(); });
  int finished = -1;
  QObject::connect(
      &worker, &AnalyzeWorker::finished_analysis, &worker, [&](int skipped) { finished = skipped; },
      Qt::DirectConnection);
  testing::internal::CaptureStdout();
  worker.start();
  worker.wait();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[!] Analysis Worker Error: ", 0), 0u) << out;
  // finished_analysis still comes, with 0 skipped, after the error line.
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace tracknook
