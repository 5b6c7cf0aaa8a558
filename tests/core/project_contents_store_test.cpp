/*
 * Tests the storage of a project's read contents (file facts, plugins and samples) beside the
 * projects table. A hand-made old catalogue gains the contents tables through init_db, which runs
 * twice to show a second run changes nothing. Rows are written with write_project_contents, read
 * back with project_contents_row and listed by contents_candidates. The last step shows that
 * deleting a project row and removing a scan root both empty the three contents tables.
 */
#include "core/database/project_contents_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/scan_root.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;

// Fills every field with a distinct value, so a round trip compares them all: a two-line note,
// fractional times, and a second sample given as a DAW placeholder with no resolved path.
ContentsRow sample_row(const QString& path) {
  ContentsRow row;
  row.path = path;
  row.version = "Ableton Live 12.1";
  row.time_signature = "7/8";
  row.length_beats = 64;
  row.length_seconds = 30;
  row.tempo = 128;
  row.tempo_automated = true;
  row.title = "Song";
  row.notes = "two\nlines";
  row.read_at = 1700000000.5;
  // contents_candidates hands this stamp back as read_stamp.
  row.stamp = {12345, 1690000000.25};
  row.plugins = {{"Pro-Q 3", "FabFilter", "VST3", 2}, {"Serum", "", "VST", 1}};
  row.samples = {{"Samples/kick.wav", "/m/Song/Samples/kick.wav", 100},
                 {"%FLStudioUserData%\\x.wav", "", std::nullopt}};
  return row;
}

// Opens the catalogue for a single count; the table name is pasted into the SQL, so callers pass
// only fixed names.
int count(const QString& db, const char* table) {
  return open_db(db, [&](Connection& c) {
    SQLite::Statement q = c.prepare(std::string("SELECT COUNT(*) FROM ") + table);
    q.executeStep();
    return q.getColumn(0).getInt();
  });
}

// A catalogue of a version before contents were read gains the tables; its projects stay, and a
// project that leaves takes its contents along, however it leaves.
TEST(ProjectContentsStore, UpgradesOldCataloguesAndFollowsProjectsOut) {
  TempHome home;
  // A catalogue away from the default location, chosen with set_db_path before init_db.
  const QString db = home.file("old/studio_standard.db");
  QDir().mkpath(QFileInfo(db).path());
  open_db(db, [](Connection& c) {
    // A reduced projects table with no contents tables beside it.
    c.database().exec(
        "CREATE TABLE projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, "
        "parent TEXT, year TEXT, mtime REAL)");
    for (const char* path : {"/m/A/Song.als", "/m/B/Beat.flp", "/m/B/Mix.rpp"})
      c.exec("INSERT INTO projects (path, name, daw) VALUES (?, 'n', 'Ableton')", path);
  });
  set_db_path(TRACKNOOK_CONFIG, db);
  init_db(TRACKNOOK_CONFIG);
  init_db(TRACKNOOK_CONFIG);  // a second run changes nothing
  EXPECT_EQ(count(db, "projects"), 3);

  open_db(db, [](Connection& c) {
    // Every catalogued project is a candidate before any contents are stored.
    EXPECT_EQ(contents_candidates(c).size(), 3u);
    for (const char* path : {"/m/A/Song.als", "/m/B/Beat.flp", "/m/B/Mix.rpp"})
      EXPECT_TRUE(write_project_contents(c, sample_row(path)));
    // Writing contents for a path that is not in projects is refused and returns false.
    EXPECT_FALSE(write_project_contents(c, sample_row("/m/not/in/catalogue.als")));
  });
  open_db(db, [](Connection& c) {
    // The whole row read back compares equal to the one written.
    EXPECT_EQ(project_contents_row(c, "/m/A/Song.als"), sample_row("/m/A/Song.als"));
    EXPECT_EQ(project_contents_row(c, "/m/not/in/catalogue.als"), std::nullopt);
    const auto candidates = contents_candidates(c);
    ASSERT_EQ(candidates.size(), 3u);
    // The first candidate carries the stamp that was written for it.
    EXPECT_EQ(candidates[0].read_stamp, (ContentsFileStamp{12345, 1690000000.25}));
    // A second read replaces the lists rather than adding to them.
    ContentsRow fewer = sample_row("/m/A/Song.als");
    fewer.plugins.pop_back();
    // The plugin list now has one entry, not three, so a rewrite replaces the lists.
    write_project_contents(c, fewer);
    EXPECT_EQ(project_contents_row(c, "/m/A/Song.als")->plugins.size(), 1u);
  });

  open_db(db, [](Connection& c) {
    // One project leaves through a direct delete, and the other two leave when their root /m/B is
    // removed.
    c.exec("DELETE FROM projects WHERE path = ?", QString("/m/A/Song.als"));
    remove_scan_root(c, "/m/B");
  });
  // All three contents tables end up empty.
  EXPECT_EQ(count(db, "project_contents"), 0);
  EXPECT_EQ(count(db, "project_plugins"), 0);
  EXPECT_EQ(count(db, "project_samples"), 0);
}

}  // namespace
}  // namespace tracknook
