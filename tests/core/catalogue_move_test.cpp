// Moving the catalogue: same-place detection, a consistent copy while another connection writes,
// and destinations that cannot be used leaving the previous location in force.
#include "core/database/catalogue_move.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <thread>

#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/file_location.h"
#include "support/temp_home.h"

namespace tracknook::test {
namespace {

// Each test starts with a catalogue under old/ that the settings name, holding one committed
// project.
class CatalogueMoveTest : public testing::Test {
 protected:
  void SetUp() override {
    db_path = home.file("old/studio_standard.db");
    set_db_path(TRACKNOOK_CONFIG, db_path);
    init_db(TRACKNOOK_CONFIG);
    add_project(db_path, "/m/committed.als");
  }

  static void add_project(const QString& db, const QString& path) {
    open_db(db, [&](Connection& c) {
      c.exec("INSERT INTO projects (path, name, daw) VALUES (?, 'x.als', 'Ableton')", path);
    });
  }

  // Lists the project paths in sorted order, so results compare as plain lists.
  static QStringList projects(const QString& db) {
    return open_db(db, [](Connection& c) {
      QStringList paths;
      SQLite::Statement q = c.prepare("SELECT path FROM projects ORDER BY path");
      while (q.executeStep())
        paths << column_text(q, 0);
      return paths;
    });
  }

  // Reads the location straight from the settings store, to check what persists apart from the
  // in-memory path that get_db_path returns.
  static QString stored_location() {
    return QSettings(SETTINGS_ORGANIZATION, TRACKNOOK_CONFIG.settings_key)
        .value("db_path")
        .toString();
  }

  TempHome home;
  QString db_path;
};

TEST_F(CatalogueMoveTest, TellsTheSamePlaceWrittenDifferently) {
  // A symbolic link to old/ gives a second spelling of the same folder.
  ASSERT_TRUE(QFile::link(home.file("old"), home.file("alias")));
  // Doubled slashes, dot segments and the link all name the catalogue's own file. A different file
  // name or a deeper new folder is free, and an existing folder is reported as existing.
  const struct {
    QString other;
    MoveDestination expected;
  } cases[] = {
      {home.file("old/studio_standard.db"), MoveDestination::same_place},
      {home.file("old//studio_standard.db"), MoveDestination::same_place},
      {home.file("old/./../old/studio_standard.db"), MoveDestination::same_place},
      {home.file("alias/studio_standard.db"), MoveDestination::same_place},
      {home.file("old/other.db"), MoveDestination::free},
      {home.file("new/deeper/studio_standard.db"), MoveDestination::free},
      {home.file("old"), MoveDestination::existing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(classify_move_destination(db_path, c.other), c.expected) << c.other.toStdString();
  // same_location also ignores a trailing slash and resolves .. segments that pass through the
  // link.
  EXPECT_TRUE(same_location(home.file("new/a/"), home.file("alias/../new/a")));
}

TEST_F(CatalogueMoveTest, CopiesOnlyWhatIsCommittedWhileAnotherConnectionWrites) {
  // A fixed modification time and unusual permission bits let the test see that the copy carries
  // both over.
  const QDateTime modified = QDateTime::fromSecsSinceEpoch(1600000000);
  {
    QFile file(db_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(QFile::setPermissions(
      db_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

  // A writer in the middle of its transaction, as a sync holds it for its whole run.
  SQLite::Database writer(db_path.toStdString(), SQLite::OPEN_READWRITE);
  // BEGIN IMMEDIATE takes the write lock but still admits readers, so the copy can run while the
  // insert stays uncommitted.
  writer.exec("BEGIN IMMEDIATE");
  writer.exec(
      "INSERT INTO projects (path, name, daw) VALUES ('/m/uncommitted.als', 'y', 'Ableton')");

  const QString target = home.file("new/studio_standard.db");
  QDir().mkpath(home.file("new"));
  copy_catalogue_consistently(TRACKNOOK_CONFIG, db_path, target);
  writer.exec("ROLLBACK");

  // Only the committed row arrives. The target folder holds just the catalogue, with no journal or
  // temporary file, hidden ones included.
  EXPECT_EQ(projects(target), QStringList({"/m/committed.als"}));
  EXPECT_EQ(QFileInfo(target).lastModified(), modified);
  EXPECT_EQ(QFileInfo(target).permissions(), QFileInfo(db_path).permissions());
  EXPECT_EQ(QDir(home.file("new")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"studio_standard.db"}));
}

TEST_F(CatalogueMoveTest, WaitsForAWriterThatIsCommitting) {
  SQLite::Database writer(db_path.toStdString(), SQLite::OPEN_READWRITE);
  writer.exec("BEGIN EXCLUSIVE");  // no reader may start until it commits
  writer.exec("INSERT INTO projects (path, name, daw) VALUES ('/m/late.als', 'y', 'Ableton')");
  // The commit comes 300 ms later on another thread. The copy must wait for it rather than fail,
  // and then includes the late row.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    writer.exec("COMMIT");
  });
  const QString target = home.file("new/studio_standard.db");
  QDir().mkpath(home.file("new"));
  EXPECT_NO_THROW(copy_catalogue_consistently(TRACKNOOK_CONFIG, db_path, target));
  commit.join();
  EXPECT_EQ(projects(target), QStringList({"/m/committed.als", "/m/late.als"}));
}

TEST_F(CatalogueMoveTest, AnUnusableDestinationKeepsThePreviousLocation) {
  write_file(home.file("a_file"), "I am a file, not a folder");
  write_file(home.file("text/studio_standard.db"), "not a database, only some words in a file");
  QDir().mkpath(home.file("folder/studio_standard.db"));
  // Each target fails in its own way: a parent that is a file, a file that is not a catalogue, and
  // a folder with the catalogue's name.
  const QString cases[] = {
      home.file("a_file/studio_standard.db"),  // its folder is a file
      home.file("text/studio_standard.db"),    // a file that is no catalogue
      home.file("folder/studio_standard.db"),  // a folder
  };
  for (const QString& target : cases) {
    // After each failure, both the in-memory location and the stored setting still name the old
    // catalogue.
    EXPECT_THROW(move_catalogue(TRACKNOOK_CONFIG, target), CatalogueError) << target.toStdString();
    EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), db_path);
    EXPECT_EQ(stored_location(), db_path);
  }
  // The non-catalogue file keeps its bytes and gains no neighbouring files.
  QFile text(home.file("text/studio_standard.db"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  EXPECT_EQ(text.readAll(), "not a database, only some words in a file");
  EXPECT_EQ(QDir(home.file("text")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"studio_standard.db"}));
}

TEST_F(CatalogueMoveTest, AMissingCatalogueMovesAsAFreshOne) {
  ASSERT_TRUE(QFile::remove(db_path));
  const QString target = home.file("new/studio_standard.db");
  // With the old file already removed, the new location gets a fresh, empty catalogue, and the old
  // path is not recreated.
  move_catalogue(TRACKNOOK_CONFIG, target);
  EXPECT_EQ(get_db_path(TRACKNOOK_CONFIG), target);
  EXPECT_EQ(stored_location(), target);
  EXPECT_EQ(projects(target), QStringList());
  EXPECT_FALSE(QFileInfo::exists(db_path));
}

}  // namespace
}  // namespace tracknook::test
