// The catalogue survives a background writer killed at any moment: a real sync of a few thousand
// projects and a real analysis batch, each run in a child process and killed with SIGKILL at
// several points. Afterwards the catalogue opens, passes SQLite's integrity check and holds
// exactly the state before the run or the state of the whole run (a sync is one transaction), or,
// for a batch, that of each project either before or after its analysis (one transaction each).
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;
using test::write_file;

// Every row of every table, in a stable order. Times of day ("last_scan", "created_at") differ
// from one run to the next, so only whether they are set is kept.
QStringList snapshot(const QString& db_path) {
  QStringList rows;
  SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE);
  for (const char* table :
       {"projects", "scan_paths", "analysis_history", "option_labels", "app_preferences"}) {
    SQLite::Statement select(db, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
    while (select.executeStep()) {
      QString row = table;
      for (int i = 0; i < select.getColumnCount(); ++i) {
        const std::string name = select.getColumnName(i);
        const SQLite::Column value = select.getColumn(i);
        row += u'|';
        if (name == "last_scan" || name == "created_at") {
          row += value.getDouble() > 0 ? u"set" : u"unset";
        } else {
          row +=
              value.isNull() ? QStringLiteral("NULL") : QString::fromStdString(value.getString());
        }
      }
      rows.append(row);
    }
  }
  return rows;
}

// Whether state is before with some projects' rows, and their history rows, as after: rows of
// "projects" are keyed by path, rows of "analysis_history" by project path, and the rows of the
// other tables are all as before or all as after.
bool is_per_project_mix(const QStringList& state, const QStringList& before,
                        const QStringList& after) {
  const auto project_of = [](const QString& row) -> QString {
    const QStringList fields = row.split(u'|');
    if (fields[0] == u"projects") return fields.value(1);
    if (fields[0] == u"analysis_history") return fields.value(2);  // after the id
    return QString();
  };
  const auto rows_of = [&](const QStringList& rows, const QString& project) {
    QStringList found;
    for (const QString& row : rows)
      if (project_of(row) == project) found << row;
    return found;
  };
  QSet<QString> projects;
  for (const QStringList* rows : {&state, &before, &after})
    for (const QString& row : *rows)
      projects.insert(project_of(row));
  for (const QString& project : projects) {
    const QStringList now = rows_of(state, project);
    if (now != rows_of(before, project) && now != rows_of(after, project)) return false;
  }
  return true;
}

std::string query_text(const QString& db_path, const char* sql) {
  SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY, 5000);
  return db.execAndGet(sql).getString();
}

std::string integrity(const QString& db_path) {
  SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE);
  return db.execAndGet("PRAGMA integrity_check").getString();
}

class CrashConsistencyTest : public testing::Test {
 protected:
  CrashConsistencyTest() : db_(home_.file("catalogue.db")), root_(home_.file("Music")) {
    set_db_path(TRACKNOOK_CONFIG, db_);
    init_db(TRACKNOOK_CONFIG);
  }

  // A root of `count` projects, and a catalogue that has seen part of it before: rows with the
  // user's values, and rows of projects that have since vanished.
  void prepare_sync(int count) {
    for (int i = 0; i < count; ++i)
      write_file(QStringLiteral("%1/Artist %2/Song %3.als").arg(root_).arg(i % 40).arg(i));
    open_db(db_, [&](Connection& c) {
      c.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", root_);
      for (int i = 0; i < count; i += 7) {
        c.exec(
            "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime) "
            "VALUES (?, ?, 'Ableton', 'Mixing', '-', '128', 'A Min', '1970', 1000)",
            QStringLiteral("%1/Artist %2/%3 %4.als")
                .arg(root_)
                .arg(i % 40)
                .arg(i % 2 ? "Song" : "Gone")
                .arg(i),
            QStringLiteral("Song %1.als").arg(i));
      }
    });
  }

  // Runs the writer to its end, or kills it after `kill_after`; true when it ended by itself.
  bool run_writer(const QStringList& arguments,
                  std::optional<std::chrono::milliseconds> kill_after) {
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(CATALOGUE_WRITER_CHILD, arguments);
    EXPECT_TRUE(writer.waitForStarted(10000));
    if (kill_after) {
      if (!writer.waitForFinished(static_cast<int>(kill_after->count()))) {
        writer.kill();  // SIGKILL
        writer.waitForFinished(10000);
        return false;
      }
    } else {
      EXPECT_TRUE(writer.waitForFinished(600000));
    }
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    // The analysis process's progress lines come first.
    EXPECT_TRUE(writer.readAllStandardOutput().endsWith("done\n"));
    return true;
  }

  // Kills the writer at spread points of a full run and checks what each kill left behind: the
  // state before or after the run, or with per_project, a state in which every project's row and
  // history rows are as before or as after the run.
  void check_kills(const QStringList& arguments, bool per_project = false) {
    const QString before_path = db_ + ".before";
    ASSERT_TRUE(QFile::copy(db_, before_path));
    const QStringList before = snapshot(db_);

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run_writer(arguments, std::nullopt));
    const auto full_run = std::chrono::milliseconds(clock.elapsed());
    const QStringList after = snapshot(db_);
    ASSERT_NE(before, after);

    int unchanged = 0;
    int complete = 0;
    int partial = 0;
    for (const double fraction : {0.05, 0.2, 0.4, 0.6, 0.8, 0.9, 0.95, 1.0, 1.05}) {
      SCOPED_TRACE(fraction);
      for (const char* suffix : {"", "-journal"})
        QFile::remove(db_ + suffix);
      ASSERT_TRUE(QFile::copy(before_path, db_));
      const auto kill_after =
          std::chrono::milliseconds(static_cast<long long>(fraction * full_run.count()));
      const bool ended = run_writer(arguments, kill_after);

      EXPECT_EQ(integrity(db_), "ok");
      const QStringList state = snapshot(db_);
      if (state == before && !ended) {
        ++unchanged;
      } else if (state == after) {
        ++complete;
      } else if (per_project) {
        EXPECT_TRUE(is_per_project_mix(state, before, after)) << state.join('\n').toStdString();
        ++partial;
      } else {
        ADD_FAILURE() << "neither the state before the run nor after it";
      }
    }
    std::printf("full run %lld ms; kills leaving the state before: %d, after: %d, between: %d\n",
                static_cast<long long>(full_run.count()), unchanged, complete, partial);
    // A batch writes its first project within moments, so only a sync can be caught before it.
    EXPECT_GT(per_project ? partial : unchanged, 0);
  }

  TempHome home_;
  const QString db_;
  const QString root_;
};

TEST_F(CrashConsistencyTest, KilledSyncLeavesTheCatalogueBeforeOrAfterTheRun) {
  prepare_sync(3000);
  check_kills({"sync", db_});
}

TEST_F(CrashConsistencyTest, KilledAnalysisBatchLeavesTheCatalogueBeforeOrAfterTheRun) {
  prepare_sync(600);
  ASSERT_TRUE(run_writer({"sync", db_}, std::nullopt));
  check_kills({"analyze", db_, FAKE_ANALYSIS_CHILD}, true);
}

// A write from the window (one short connection, as every window action uses) while a batch is
// analysing a project goes through at once: the batch holds no lock between its projects' writes.
TEST_F(CrashConsistencyTest, WindowWriteDuringABatchSucceedsAtOnce) {
  open_db(db_, [](Connection& c) {
    // The batch stores the first project's result, then waits forever on the second.
    for (const char* path : {"/m/a.als", "/m/hang.als"})
      c.exec(
          "INSERT INTO projects (path, name, daw, tag, bpm, key_sig) "
          "VALUES (?, ?, 'Ableton', '-', '-', '-')",
          path, path);
  });
  QProcess batch;
  batch.start(CATALOGUE_WRITER_CHILD, {"analyze", db_, FAKE_ANALYSIS_CHILD});
  ASSERT_TRUE(batch.waitForStarted(10000));
  const auto first_written = [&] {
    return query_text(db_, "SELECT bpm FROM projects WHERE path = '/m/a.als'") != "-";
  };
  QElapsedTimer clock;
  clock.start();
  while (!first_written() && clock.elapsed() < 20000)
    QThread::msleep(20);
  ASSERT_TRUE(first_written());
  QThread::msleep(200);  // the second project's analysis hangs meanwhile

  // No busy wait at all: the write must find the catalogue unlocked.
  SQLite::Database window(db_.toStdString(), SQLite::OPEN_READWRITE, 0);
  EXPECT_NO_THROW(window.exec("UPDATE projects SET tag = 'Mixing' WHERE path = '/m/a.als'"));

  batch.kill();
  batch.waitForFinished(10000);
  EXPECT_EQ(query_text(db_, "SELECT tag FROM projects WHERE path = '/m/a.als'"), "Mixing");
}

}  // namespace
}  // namespace tracknook
