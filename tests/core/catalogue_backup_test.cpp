// The daily copies of the catalogue: one a day while it changes, none while it does not, the
// newest seven kept, each a catalogue that opens with every row.
#include "core/database/catalogue_backup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;

// Each test starts from a freshly initialised catalogue in a temporary home, with the settings
// pointing at it.
class CatalogueBackup : public testing::Test {
 protected:
  void SetUp() override {
    set_db_path(TRACKNOOK_CONFIG, db);
    init_db(TRACKNOOK_CONFIG);
  }

  // Adds one project row, so the catalogue differs from its last copy and the next day's backup is
  // made rather than skipped as unchanged.
  void add_project(const QString& path) {
    open_db(db, [&](Connection& c) { c.exec("INSERT INTO projects (path) VALUES (?)", path); });
  }

  // Copies are listed by name, and each name carries its day, so the list runs oldest first.
  QStringList copies() const {
    return QDir(backup_folder(db)).entryList({"catalogue-*.db"}, QDir::Files, QDir::Name);
  }

  // Opens a copy as a catalogue and counts its projects, to show the copy is complete and usable.
  static int rows(const QString& catalogue) {
    return open_db(catalogue, [](Connection& c) {
      SQLite::Statement count = c.prepare("SELECT COUNT(*) FROM projects");
      count.executeStep();
      return count.getColumn(0).getInt();
    });
  }

  TempHome home;
  QString db = home.file("Music Catalogue/studio.db");
  const QDate day = QDate(2026, 3, 1);
};

TEST_F(CatalogueBackup, CopiesOnceADayWhileTheCatalogueChangesAndKeepsTheNewestSeven) {
  add_project("/m/1.als");
  EXPECT_EQ(backup_catalogue_daily(db, day), BackupOutcome::made);
  EXPECT_EQ(backup_folder(db), home.file("Music Catalogue/backups"));
  EXPECT_EQ(copies(), QStringList{"catalogue-2026-03-01.db"});
  EXPECT_EQ(rows(backup_folder(db) + "/catalogue-2026-03-01.db"), 1);

  add_project("/m/2.als");
  // A second call on the same day is refused even though a row was added. The next day a copy is
  // made, and on the day after, with nothing new, none is.
  EXPECT_EQ(backup_catalogue_daily(db, day), BackupOutcome::done_today);
  EXPECT_EQ(backup_catalogue_daily(db, day.addDays(1)), BackupOutcome::made);
  EXPECT_EQ(backup_catalogue_daily(db, day.addDays(2)), BackupOutcome::unchanged);
  EXPECT_EQ(copies().size(), 2);

  // Nine more changed days make eleven copies in all. Only the newest seven remain, and the newest
  // holds all eleven rows.
  for (int i = 3; i < 12; ++i) {
    add_project(QStringLiteral("/m/more/%1.als").arg(i));
    EXPECT_EQ(backup_catalogue_daily(db, day.addDays(i)), BackupOutcome::made);
  }
  const QStringList kept = copies();
  ASSERT_EQ(kept.size(), KEPT_BACKUPS);
  EXPECT_EQ(kept.front(), "catalogue-2026-03-06.db");
  EXPECT_EQ(kept.back(), "catalogue-2026-03-12.db");
  EXPECT_EQ(rows(backup_folder(db) + "/" + kept.back()), 11);
}

TEST_F(CatalogueBackup, AFailedCopyThrowsAndLeavesNoCopy) {
  // A file in the folder's place makes the copy throw. A path with no catalogue reports
  // no_catalogue instead of throwing.
  test::write_file(backup_folder(db));  // a file where the folder should be
  EXPECT_THROW(backup_catalogue_daily(db, day), std::runtime_error);
  QFile::remove(backup_folder(db));
  EXPECT_EQ(backup_catalogue_daily(home.file("nowhere/studio.db"), day),
            BackupOutcome::no_catalogue);
  // A catalogue locked for writing throughout is not copied half-way.
  SQLite::Database other(db.toStdString(), SQLite::OPEN_READWRITE);
  other.exec("BEGIN EXCLUSIVE");
  // An exclusive lock held by another connection for the whole call makes the backup throw, and
  // neither a finished copy nor a .partial file is left behind.
  EXPECT_THROW(backup_catalogue_daily(db, day), std::exception);
  other.exec("ROLLBACK");
  EXPECT_TRUE(copies().isEmpty());
  EXPECT_TRUE(QDir(backup_folder(db)).entryList(QDir::Files).filter(".partial").isEmpty());
}

}  // namespace
}  // namespace tracknook
