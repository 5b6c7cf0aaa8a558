/*
 * Tests how the catalogue's location is found and how the catalogue is created, imported and
 * upgraded. get_db_path resolves the location from the stored setting, from an older edition's
 * catalogue that it copies, or from the default folder under documents. It keeps that answer until
 * set_db_path or reset_db_path_cache. init_db then creates or migrates the schema at that place.
 * open_db runs a callback on a connection, rolls back when an exception leaves it and closes the
 * connection. Every test runs in a temporary home, so settings and documents start empty.
 */
#include "core/database/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "core/database/connection.h"
#include "core/database/option_labels.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;
using test::write_file;

// Reads the stored path straight from the settings store under the Studio organisation, bypassing
// any cached value.
QString stored_db_path(const QString& settings_key) {
  return QSettings("Studio", settings_key).value("db_path").toString();
}

// Runs a query and returns its first column as text, one entry per row.
QStringList query_column(const QString& db, const std::string& sql) {
  return open_db(db, [&](Connection& c) {
    QStringList values;
    SQLite::Statement q = c.prepare(sql);
    while (q.executeStep())
      values << column_text(q, 0);
    return values;
  });
}

// Makes a small SQLite file standing for an older edition's catalogue.
void make_old_catalogue(const QString& path, const QString& marker) {
  QDir().mkpath(QFileInfo(path).path());
  open_db(path, [&](Connection& c) {
    c.database().exec("CREATE TABLE marker (value TEXT)");
    c.exec("INSERT INTO marker VALUES (?)", marker);
  });
}

class CatalogueLocation : public ::testing::Test {
 protected:
  TempHome home;
  const AppConfig& config = TRACKNOOK_CONFIG;
  // The default place is a data folder for this edition inside the documents folder.
  QString default_path() const {
    return home.documents() + "/TrackNook_Standard_Data/studio_standard.db";
  }
};

TEST_F(CatalogueLocation, FirstRunCreatesTheDefaultCatalogue) {
  init_db(config);
  EXPECT_TRUE(QFileInfo(default_path()).isFile());
  EXPECT_EQ(stored_db_path("TrackNookStandard"), default_path());
  // Only tables and indexes are listed, without SQLite's internal objects, so any added or renamed
  // table or index changes the expected list.
  const QStringList names =
      query_column(default_path(),
                   "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') "
                   "AND name NOT LIKE 'sqlite_%' ORDER BY name");
  EXPECT_EQ(names,
            QStringList({"analysis_history", "analysis_history_project", "app_preferences",
                         "departed_projects", "departed_projects_name", "departed_projects_time",
                         "idx_projects_favorite", "idx_projects_mtime", "idx_projects_tag",
                         "installed_plugins", "option_labels", "project_contents",
                         "project_plugins", "project_plugins_name", "project_samples", "projects",
                         "scan_paths", "waveform_peaks"}));
}

TEST_F(CatalogueLocation, ImportsAnOlderEditionOnceAndLeavesItAlone) {
  const QString lite = home.documents() + "/TrackNook_Lite_Data/studio_lite.db";
  make_old_catalogue(lite, "lite");
  // The older file's bytes are saved first, to prove the import only reads it.
  const QByteArray before = [&] {
    QFile f(lite);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  // Unusual permission bits let the test check that they are carried over to the copy.
  QFile(lite).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

  // Merely asking for the path performs the import. The copy holds the older marker and keeps its
  // permissions and modification time, and the temporary .importing file is gone afterwards.
  EXPECT_EQ(get_db_path(config), default_path());
  EXPECT_EQ(query_column(default_path(), "SELECT value FROM marker"), QStringList{"lite"});
  EXPECT_EQ(QFileInfo(default_path()).permissions(), QFileInfo(lite).permissions());
  EXPECT_EQ(QFileInfo(default_path()).lastModified(), QFileInfo(lite).lastModified());
  QFile original(lite);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), before);
  EXPECT_FALSE(QFileInfo::exists(default_path() + ".importing"));
}

// A read-only older catalogue gives a copy the owner can write; its other bits and times stay.
TEST_F(CatalogueLocation, ImportsAReadOnlyOlderCatalogueAsAWritableCopy) {
  const QString lite = home.documents() + "/TrackNook_Lite_Data/studio_lite.db";
  make_old_catalogue(lite, "lite");
  // 0444 makes the older file read-only for everyone.
  ASSERT_EQ(::chmod(QFile::encodeName(lite).constData(), 0444), 0);

  EXPECT_EQ(get_db_path(config), default_path());
  struct stat copy;
  ASSERT_EQ(::stat(QFile::encodeName(default_path()).constData(), &copy), 0);
  // The copy gains owner write permission, so 0444 becomes 0644, and init_db can then open and
  // upgrade it.
  EXPECT_EQ(copy.st_mode & 07777, 0644u);
  EXPECT_EQ(QFileInfo(default_path()).lastModified(), QFileInfo(lite).lastModified());
  EXPECT_NO_THROW(init_db(config));
  EXPECT_EQ(query_column(default_path(), "SELECT value FROM marker"), QStringList{"lite"});
}

TEST_F(CatalogueLocation, PrefersTheFirstEditionThatNamesAnExistingFile) {
  // The advanced edition's store names a file that is gone: it is skipped even though a file lies
  // at its default place. The lite edition keeps its catalogue in a custom folder.
  make_old_catalogue(home.documents() + "/TrackNook_Advanced_Data/studio_advanced.db", "adv");
  QSettings("Studio", "TrackNookAdvanced")
      .setValue("db_path", home.file("gone/studio_advanced.db"));
  // A folder name outside ASCII, as in many user folders.
  const QString custom = home.file("Música/Catalogue/lite.db");
  make_old_catalogue(custom, "custom");
  QSettings("Studio", "TrackNookLite").setValue("db_path", custom);

  // The new catalogue goes into the chosen older catalogue's own folder under this edition's file
  // name, and that path is stored.
  const QString expected = home.file("Música/Catalogue/studio_standard.db");
  EXPECT_EQ(get_db_path(config), expected);
  EXPECT_EQ(stored_db_path("TrackNookStandard"), expected);
  EXPECT_EQ(query_column(expected, "SELECT value FROM marker"), QStringList{"custom"});
}

TEST_F(CatalogueLocation, UsesAnExistingTargetWithoutOverwritingIt) {
  const QString custom = home.file("Music/old.db");
  make_old_catalogue(custom, "old");
  make_old_catalogue(home.file("Music/studio_standard.db"), "already there");
  // Another edition's settings name old.db, but a studio_standard.db already in that folder is
  // taken as it is, not overwritten by an import.
  QSettings("Studio", "TrackNook").setValue("db_path", custom);
  EXPECT_EQ(get_db_path(config), home.file("Music/studio_standard.db"));
  EXPECT_EQ(query_column(home.file("Music/studio_standard.db"), "SELECT value FROM marker"),
            QStringList{"already there"});
}

TEST_F(CatalogueLocation, FailedImportLeavesNoCatalogueAndStoresNothing) {
  make_old_catalogue(home.documents() + "/TrackNook_Lite_Data/studio_lite.db", "lite");
  // A folder at the temporary .importing path keeps the copy from being written. The import then
  // fails, leaving no catalogue at the default place and no stored path.
  QDir().mkpath(default_path() + ".importing/blocked");  // the copy cannot be written
  EXPECT_THROW(get_db_path(config), CatalogueError);
  EXPECT_FALSE(QFileInfo::exists(default_path()));
  EXPECT_TRUE(stored_db_path("TrackNookStandard").isEmpty());
}

TEST_F(CatalogueLocation, ExistingDefaultFileStopsTheImport) {
  // A catalogue already at the default place wins over any older edition's catalogue.
  make_old_catalogue(default_path(), "standard");
  make_old_catalogue(home.documents() + "/TrackNook_Lite_Data/studio_lite.db", "lite");
  EXPECT_EQ(get_db_path(config), default_path());
  EXPECT_EQ(query_column(default_path(), "SELECT value FROM marker"), QStringList{"standard"});
}

TEST_F(CatalogueLocation, StoredPathIsUsedAndCached) {
  const QString elsewhere = home.file("Elsewhere/my.db");
  // A stored path is used as it is, yet the default data folder is still created.
  QSettings("Studio", "TrackNookStandard").setValue("db_path", elsewhere);
  EXPECT_EQ(get_db_path(config), elsewhere);
  EXPECT_TRUE(QFileInfo(home.documents() + "/TrackNook_Standard_Data").isDir());
  // Changing the setting behind the cache has no effect. set_db_path updates both the cached value
  // and the setting.
  QSettings("Studio", "TrackNookStandard").setValue("db_path", home.file("other.db"));
  EXPECT_EQ(get_db_path(config), elsewhere);
  set_db_path(config, home.file("moved/new.db"));
  EXPECT_EQ(get_db_path(config), home.file("moved/new.db"));
  EXPECT_EQ(stored_db_path("TrackNookStandard"), home.file("moved/new.db"));
  // init_db creates the file, along with the missing moved/ folder.
  init_db(config);
  EXPECT_TRUE(QFileInfo(home.file("moved/new.db")).isFile());
}

TEST_F(CatalogueLocation, BadCataloguesFailWithAClearErrorAndStayUntouched) {
  const QString not_a_database = home.file("junk/studio_standard.db");
  // 4096 bytes of 'x' are not SQLite: the error must say "not a database", and the file must stay
  // byte for byte as it was.
  write_file(not_a_database, QByteArray(4096, 'x'));
  set_db_path(config, not_a_database);
  try {
    init_db(config);
    FAIL() << "init_db accepted a file that is not a catalogue";
  } catch (const CatalogueError& error) {
    EXPECT_NE(std::string(error.what()).find("not a database"), std::string::npos) << error.what();
  }
  QFile junk(not_a_database);
  ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
  EXPECT_EQ(junk.readAll(), QByteArray(4096, 'x'));

  // A path below a plain file cannot be created, which is also a CatalogueError.
  write_file(home.file("a-file"));
  set_db_path(config, home.file("a-file/sub/studio_standard.db"));
  EXPECT_THROW(init_db(config), CatalogueError);
}

TEST(OpenDb, RollsBackAndClosesWhenAnErrorLeavesTheScope) {
  TempHome home;
  const QString db = home.file("t.db");
  open_db(db, [](Connection& c) { c.database().exec("CREATE TABLE t (v TEXT)"); });
  // The exception thrown inside the callback leaves open_db unchanged, after the insert has been
  // rolled back.
  EXPECT_THROW(open_db(db,
                       [](Connection& c) {
                         c.exec("INSERT INTO t VALUES (?)", QString("lost"));
                         throw std::runtime_error("boom");
                       }),
               std::runtime_error);
  EXPECT_TRUE(query_column(db, "SELECT v FROM t").isEmpty());
  // The connection is closed: the file can be copied and renamed at once.
  EXPECT_TRUE(QFile::copy(db, home.file("copy.db")));
  open_db(db, [](Connection& c) { c.exec("INSERT INTO t VALUES (?)", QString("kept")); });
  EXPECT_EQ(query_column(db, "SELECT v FROM t"), QStringList{"kept"});
}

// A catalogue as an early version wrote it: no later columns, blank values, old words.
class CatalogueUpgrade : public ::testing::Test {
 protected:
  TempHome home;
  QString db = home.file("old/studio_standard.db");

  // Builds the tables an early version had: no later columns, old tag words, blank and NULL tags,
  // an older status list, and a departed project without file facts.
  void SetUp() override {
    QDir().mkpath(QFileInfo(db).path());
    open_db(db, [](Connection& c) {
      c.database().exec(
          "CREATE TABLE projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, "
          "parent TEXT, year TEXT, mtime REAL)");
      c.database().exec(
          "CREATE TABLE option_labels (category TEXT NOT NULL, "
          "sort_order INTEGER NOT NULL, label TEXT NOT NULL, "
          "PRIMARY KEY (category, label))");
      const char* rows[][2] = {{"/p/1.als", "Client"},   {"/p/2.als", "Others"},
                               {"/p/3.als", "None"},     {"/p/4.als", "  "},
                               {"/p/5.als", "Produced"}, {"/p/6.als", "Deleted"},
                               {"/p/7.als", "Demo"},     {"/p/8.als", "\t"}};
      for (const auto& row : rows)
        c.exec(
            "INSERT INTO projects (path, name, daw, tag, parent, year, mtime) "
            "VALUES (?, 'n', 'Ableton', ?, '-', '2020', 1.0)",
            row[0], row[1]);
      c.exec("INSERT INTO projects (path, tag) VALUES ('/p/9.als', NULL)");
      const QStringList old_status = {"Demo",      "Creating",     "Produced", "Mixing",
                                      "Mastering", "Release Prep", "Released", "Archived",
                                      "Deleted",   "Stems Sent"};
      for (int i = 0; i < old_status.size(); ++i)
        c.exec("INSERT INTO option_labels VALUES ('status', ?, ?)", i, old_status[i]);
      // The departed projects of the version before file facts were kept.
      c.database().exec(
          "CREATE TABLE departed_projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, "
          "departed_at REAL NOT NULL, tag TEXT, bpm TEXT, key_sig TEXT, "
          "favorite INTEGER NOT NULL DEFAULT 0, project_type TEXT, notes TEXT, "
          "analyzed_audio TEXT)");
      c.exec(
          "INSERT INTO departed_projects (path, name, daw, departed_at, tag) "
          "VALUES ('/gone/Song.als', 'Song.als', 'Ableton', 1.0, 'Mixing')");
    });
    // Only the path is set here; each test's init_db call performs the upgrade.
    set_db_path(TRACKNOOK_CONFIG, db);
  }

  // Maps each project's path to one column's value as text; the column name is pasted into the SQL
  // text.
  QMap<QString, QString> column(const char* name) {
    return open_db(db, [&](Connection& c) {
      QMap<QString, QString> values;
      SQLite::Statement q = c.prepare(std::string("SELECT path, ") + name + " FROM projects");
      while (q.executeStep())
        values[column_text(q, 0)] = column_text(q, 1);
      return values;
    });
  }
};

TEST_F(CatalogueUpgrade, BringsOldRowsUpToDateOnce) {
  init_db(TRACKNOOK_CONFIG);
  // Client and Produced become Producing, and Others, None, blank and NULL become "-". Deleted
  // stays as it is.
  const auto tags = column("tag");
  EXPECT_EQ(tags["/p/1.als"], "Producing");
  EXPECT_EQ(tags["/p/2.als"], "-");
  EXPECT_EQ(tags["/p/3.als"], "-");
  EXPECT_EQ(tags["/p/4.als"], "-");
  EXPECT_EQ(tags["/p/5.als"], "Producing");
  EXPECT_EQ(tags["/p/6.als"], "Deleted");
  EXPECT_EQ(tags["/p/7.als"], "-");   // the first run's one-time reset
  EXPECT_EQ(tags["/p/8.als"], "\t");  // tabs are not blank
  EXPECT_EQ(tags["/p/9.als"], "-");
  // Added columns get their defaults: "-" for text values, empty notes and analysis fields, 0 for
  // favorite, and -1 for an unknown file size.
  for (const auto* name : {"bpm", "key_sig", "project_type", "detected_bpm"})
    EXPECT_EQ(column(name)["/p/1.als"], "-") << name;
  EXPECT_EQ(column("notes")["/p/1.als"], "");
  EXPECT_EQ(column("analyzed_audio")["/p/1.als"], "");
  EXPECT_EQ(column("favorite")["/p/1.als"], "0");
  EXPECT_EQ(column("file_size")["/p/1.als"], "-1");
  EXPECT_EQ(column("analysis_basis")["/p/1.als"], "");
  // An entry without its file's facts can only go back to its own path.
  EXPECT_EQ(query_column(db,
                         "SELECT tag || '|' || mtime || '|' || file_size FROM "
                         "departed_projects"),
            QStringList{"Mixing|-1.0|-1"});
  // Produced is replaced by Producing in its place and Deleted moves to the end of the status
  // list. The type list is filled with its defaults.
  EXPECT_EQ(get_option_labels(TRACKNOOK_CONFIG, "status"),
            QStringList({"Demo", "Creating", "Producing", "Mixing", "Mastering", "Release Prep",
                         "Released", "Archived", "Stems Sent", "Deleted"}));
  EXPECT_EQ(get_option_labels(TRACKNOOK_CONFIG, "type"), DEFAULT_CONTEXT_OPTIONS);

  // A status "Demo" set after the first run survives later starts; nothing else changes.
  open_db(db, [](Connection& c) {
    c.exec("UPDATE projects SET tag = 'Demo' WHERE path = ?", "/p/7.als");
  });
  // A snapshot of every row's path, tag and BPM shows that a second start changes nothing.
  const QByteArray dump_before = [&] {
    QStringList rows = query_column(db, "SELECT path || '|' || tag || '|' || bpm FROM projects");
    return rows.join('\n').toUtf8();
  }();
  // Clearing the cache and initialising again acts as a later start, and the one-time Demo reset
  // must not run again.
  reset_db_path_cache();
  init_db(TRACKNOOK_CONFIG);
  EXPECT_EQ(column("tag")["/p/7.als"], "Demo");
  EXPECT_EQ(
      query_column(db, "SELECT path || '|' || tag || '|' || bpm FROM projects").join('\n').toUtf8(),
      dump_before);
}

}  // namespace
}  // namespace tracknook
