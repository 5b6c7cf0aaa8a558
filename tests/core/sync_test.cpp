/*
 * Tests the scan-root sync: the path rule in is_under_scan_root, sync_scan_root on one root,
 * SyncWorker over all roots, and the departed_projects table that keeps the values of projects
 * that left. The SyncTest fixture gives each test a catalogue in a temporary home, a Music folder,
 * and helpers to insert rows the way an earlier sync would, set and read the user-editable
 * columns, and query single columns. ScriptedFileSystem wraps the real file system so a test can
 * make chosen folders unlistable or request a stop just before a folder is listed. The cases check
 * which rows a sync keeps, drops, moves or gives values back to, and what it prints to stdout.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <atomic>
#include <fstream>
#include <functional>
#include <optional>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/departed_projects.h"
#include "core/database/scan_root.h"
#include "core/database/scan_root_sync.h"
#include "core/database/scan_root_sync_internal.h"
#include "core/database/sync_worker.h"
#include "support/temp_home.h"

// Readable failure messages for paths.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace tracknook {
namespace {

using test::write_file;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

// The real file system, except that chosen folders cannot be listed and a callback sees every
// listing before it happens.
class ScriptedFileSystem : public SyncFileSystem {
 public:
  // Folders, compared as QString paths, whose listing fails.
  QStringList unlistable;
  // Called with each folder before it is listed, even an unlistable one; tests use it to interrupt
  // a worker at a chosen folder.
  std::function<void(const QString& folder)> before_listing;

  // Converts the native path back to a QString so it can be compared with the paths the test
  // built.
  bool list_folder(const NativeString& folder, std::vector<ListedEntry>& entries) const override {
    const QString path = from_native(folder);
    if (before_listing) before_listing(path);
    if (unlistable.contains(path)) return false;
    return SyncFileSystem::list_folder(folder, entries);
  }
};

// The file must be open before setFileTime works; any failure throws so a test never runs with a
// wrong modification time.
void set_mtime(const QString& path, const QDateTime& time) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) ||
      !file.setFileTime(time, QFileDevice::FileModificationTime))
    throw std::runtime_error("cannot set the time of " + path.toStdString());
}

// The columns a user or an analysis can change, compared as one value; favorite is read as int64.
struct UserValues {
  QString tag, bpm, key_sig;
  long long favorite;
  QString project_type, notes, analyzed_audio, detected_bpm;
  bool operator==(const UserValues&) const = default;
  // Prints every value quoted, so a failed comparison shows each column.
  friend void PrintTo(const UserValues& v, std::ostream* out) {
    for (const QString& text : {v.tag, v.bpm, v.key_sig, QString::number(v.favorite),
                                v.project_type, v.notes, v.analyzed_audio, v.detected_bpm})
      *out << '"' << text.toStdString() << "\" ";
  }
};

// The values of a freshly found project: "-" placeholders, favorite 0, and empty notes and
// analyzed_audio.
const UserValues DEFAULTS{"-", "-", "-", 0, "-", "", "", "-"};
// A non-default value in every column, to show which ones a sync keeps or carries over.
const UserValues EDITED{"Mixing", "128",       "A minor",       1,
                        "Client", "call back", "/m/bounce.wav", "127"};

class SyncTest : public testing::Test {
 protected:
  // db_ and music_ are built from home_, which is declared before them. set_db_path points the
  // config at this catalogue before init_db creates its tables.
  SyncTest() : db_(home_.file("catalogue.db")), music_(home_.file("Music")) {
    set_db_path(TRACKNOOK_CONFIG, db_);
    init_db(TRACKNOOK_CONFIG);
    QDir().mkpath(music_);
  }

  QString at(const QString& relative) const { return music_ + "/" + relative; }

  void add_root(const QString& root) {
    open_db(db_, [&](Connection& c) {
      // A last_scan of 0 marks a never-scanned root; tests compare against 0 after a sync.
      c.exec("INSERT INTO scan_paths (path, last_scan) VALUES (?, 0)", root);
    });
  }

  // Runs one root's sync on a single connection; by default the stop test is empty and the file
  // system is the real one.
  void sync(const QString& root, const StopTest& stop = {},
            const SyncFileSystem& file_system = system_file_system()) {
    open_db(db_, [&](Connection& c) { sync_scan_root(c, root, stop, file_system); });
  }

  // A row written as an earlier sync would have left it.
  void add_row(const QString& path, const UserValues& values = DEFAULTS, double mtime = 1000) {
    // The name is the last path component; .logicx names get the Logic DAW and every other name
    // gets Ableton.
    const QString name = path.section('/', -1);
    const QString daw = name.endsWith(".logicx") ? "Logic" : "Ableton";
    open_db(db_, [&](Connection& c) {
      // parent is fixed to "-" and year to 1970, so tests can tell them apart from the facts a
      // sync writes.
      c.exec(
          "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime, "
          "favorite, project_type, notes, analyzed_audio, detected_bpm) "
          "VALUES (?, ?, ?, ?, '-', ?, ?, '1970', ?, ?, ?, ?, ?, ?)",
          path, name, daw, values.tag, values.bpm, values.key_sig, mtime, values.favorite,
          values.project_type, values.notes, values.analyzed_audio, values.detected_bpm);
    });
  }

  void set_values(const QString& path, const UserValues& v) {
    open_db(db_, [&](Connection& c) {
      c.exec(
          "UPDATE projects SET tag = ?, bpm = ?, key_sig = ?, favorite = ?, project_type = ?, "
          "notes = ?, analyzed_audio = ?, detected_bpm = ? WHERE path = ?",
          v.tag, v.bpm, v.key_sig, v.favorite, v.project_type, v.notes, v.analyzed_audio,
          v.detected_bpm, path);
    });
  }

  // History rows are keyed by project path, so they show whether a sync removed a project's
  // history or kept it.
  void add_history(const QString& path) {
    open_db(db_, [&](Connection& c) {
      c.exec(
          "INSERT INTO analysis_history (project_path, bpm, key_sig, analyzed_audio, created_at) "
          "VALUES (?, '-', '-', '', 0)",
          path);
    });
  }

  std::optional<UserValues> values(const QString& path) {
    return open_db(db_, [&](Connection& c) -> std::optional<UserValues> {
      SQLite::Statement s = c.prepare(
          "SELECT tag, bpm, key_sig, favorite, project_type, notes, analyzed_audio, detected_bpm "
          "FROM projects WHERE path = ?");
      Connection::bind_all(s, path);
      // nullopt means there is no row at this path.
      if (!s.executeStep()) return std::nullopt;
      return UserValues{column_text(s, 0),         column_text(s, 1), column_text(s, 2),
                        s.getColumn(3).getInt64(), column_text(s, 4), column_text(s, 5),
                        column_text(s, 6),         column_text(s, 7)};
    });
  }

  QStringList column(const char* sql, const QString& arg = {}) {
    return open_db(db_, [&](Connection& c) {
      SQLite::Statement s = c.prepare(sql);
      // Binds arg only when the SQL has a parameter, so the same helper also runs fixed queries.
      if (s.getBindParameterCount() > 0) Connection::bind_all(s, arg);
      QStringList out;
      while (s.executeStep())
        out << column_text(s, 0);
      return out;
    });
  }

  QStringList paths() { return column("SELECT path FROM projects ORDER BY path"); }
  QStringList departed() { return column("SELECT path FROM departed_projects ORDER BY path"); }
  QStringList history() {
    return column("SELECT project_path FROM analysis_history ORDER BY project_path");
  }
  // The column name is pasted into the SQL; an absent row gives an empty QString.
  QString field(const char* name, const QString& path) {
    const QString sql = QStringLiteral("SELECT %1 FROM projects WHERE path = ?").arg(name);
    const QStringList found = column(sql.toUtf8().constData(), path);
    return found.isEmpty() ? QString() : found.front();
  }
  double last_scan(const QString& root) {
    // When the root has no row, value(0) is an empty string and gives 0.
    return column("SELECT last_scan FROM scan_paths WHERE path = ?", root).value(0).toDouble();
  }

  test::TempHome home_;
  const QString db_;
  const QString music_;
};

// A path, a root, the characters that count as separators, and whether the path is expected to lie
// under the root.
struct RuleCase {
  const char* path;
  const char* root;
  const char16_t* separators;
  bool under;
};

TEST(IsUnderScanRoot, ComparesLiterallyAndByWholeComponents) {
  // The rule compares case-sensitively and treats % and _ as plain characters. It matches only
  // whole components after the root, and a trailing separator on the root is allowed. A backslash
  // counts as a separator only when the set includes it, and a root spelled with backslashes does
  // not match the same path spelled with slashes.
  const RuleCase cases[] = {
      {"/m/a", "/m/a", u"/", true},
      {"/m/a/x.als", "/m/a", u"/", true},
      {"/m/ab/x.als", "/m/a", u"/", false},
      {"/m/a/x.als", "/m/a/", u"/", true},
      {"/m/A/x.als", "/m/a", u"/", false},
      {"/m/a%/x.als", "/m/a%", u"/", true},
      {"/m/ab/x.als", "/m/a%", u"/", false},
      {"/m/aXb/x.als", "/m/a_b", u"/", false},
      {"/m/a_b/x.als", "/m/a_b", u"/", true},
      {"/m/a\\x.als", "/m/a", u"/", false},
      {"/x.als", "/", u"/", true},
      {"C:/Music\\Album\\Song.als", "C:/Music", u"\\/", true},
      {"C:/Music/Song.als", "C:\\Music", u"\\/", false},
      {"C:/MusicOld\\Song.als", "C:/Music", u"\\/", false},
      {"C:\\Song.als", "C:\\", u"\\/", true},
  };
  for (const RuleCase& c : cases)
    EXPECT_EQ(is_under_scan_root(QString::fromUtf8(c.path), QString::fromUtf8(c.root),
                                 QStringView(c.separators)),
              c.under)
        << c.path << " under " << c.root;
}

// Walking an existing empty root deletes the rows and history below it, leaves the sibling ab
// alone and sets last_scan.
TEST_F(SyncTest, EmptyRootLosesItsRowsAndHistoryAndGetsLastScan) {
  const QString root = at("a");
  QDir().mkpath(root);
  add_root(root);
  for (const QString& path : {QString(root + "/Old/Old.als"), at("ab/Keep/Keep.als")}) {
    add_row(path);
    add_history(path);
  }

  sync(root);

  EXPECT_THAT(paths(), ElementsAre(at("ab/Keep/Keep.als")));
  EXPECT_THAT(history(), ElementsAre(at("ab/Keep/Keep.als")));
  EXPECT_GT(last_scan(root), 0);
}

// A root folder that does not exist is not walked, so its rows, its history and its last_scan of 0
// all stay.
TEST_F(SyncTest, MissingRootKeepsItsRowsAndLastScan) {
  const QString root = at("unmounted");
  add_root(root);
  add_row(root + "/Song/Song.als", EDITED);
  add_history(root + "/Song/Song.als");

  sync(root);

  EXPECT_EQ(values(root + "/Song/Song.als"), EDITED);
  EXPECT_THAT(history(), ElementsAre(root + "/Song/Song.als"));
  EXPECT_EQ(last_scan(root), 0);
}

TEST_F(SyncTest, PatternCharactersAndSiblingPrefixesMatchOnlyThemselves) {
  // Each root is walked empty; only the rows under that very root may go.
  const QStringList folders = {"a", "ab", "a%", "a_", "a_b", "aXb"};
  for (const QString& folder : folders)
    add_row(at(folder + "/Song/Song.als"));
  // Only a, a% and a_ are walked; the rows under ab, a_b and aXb must survive even though % or _
  // used as patterns would reach them.
  for (const QString walked : {"a", "a%", "a_"}) {
    QDir().mkpath(at(walked));
    sync(at(walked));
  }
  // The expected order is the byte order of ORDER BY path: X (0x58) comes before underscore
  // (0x5F), which comes before b (0x62).
  EXPECT_THAT(paths(), ElementsAre(at("aXb/Song/Song.als"), at("a_b/Song/Song.als"),
                                   at("ab/Song/Song.als")));
}

// A file project inside a folder, a loose file at the root and a .logicx package folder are each
// found.
TEST_F(SyncTest, FindsProjectsWithFileFactsAndDefaults) {
  write_file(at("Album/Song/Song.als"));
  write_file(at("Loose.flp"));
  QDir().mkpath(at("Album/Tune.logicx/Alternatives"));
  // The time carries milliseconds, so the stored mtime can be checked to a fraction of a second.
  set_mtime(at("Album/Song/Song.als"), QDateTime(QDate(2003, 7, 1), QTime(12, 0, 30, 250)));

  sync(music_);

  EXPECT_THAT(paths(),
              ElementsAre(at("Album/Song/Song.als"), at("Album/Tune.logicx"), at("Loose.flp")));
  const QString song = at("Album/Song/Song.als");
  EXPECT_EQ(values(song), DEFAULTS);
  EXPECT_EQ(field("name", song), "Song.als");
  EXPECT_EQ(field("daw", song), "Ableton");
  // For a file in its own folder, the parent is the folder above it (Album for
  // Album/Song/Song.als); for the package Album/Tune.logicx it is the folder that holds the
  // package.
  EXPECT_EQ(field("parent", song), "Album");
  EXPECT_EQ(field("year", song), "2003");
  EXPECT_NEAR(field("mtime", song).toDouble(),
              QDateTime(QDate(2003, 7, 1), QTime(12, 0, 30, 250)).toMSecsSinceEpoch() / 1e3, 1e-6);
  EXPECT_EQ(field("daw", at("Album/Tune.logicx")), "Logic");
  EXPECT_EQ(field("parent", at("Album/Tune.logicx")), "Album");
  EXPECT_EQ(field("daw", at("Loose.flp")), "FLStudio");
}

// A changed modification time updates year but keeps every user value and the history.
TEST_F(SyncTest, ModifiedProjectKeepsItsValuesAndGetsNewFileFacts) {
  const QString song = at("Song/Song.als");
  write_file(song);
  sync(music_);
  set_values(song, EDITED);
  add_history(song);
  set_mtime(song, QDateTime(QDate(1999, 3, 3), QTime(10, 0)));

  sync(music_);

  EXPECT_EQ(values(song), EDITED);
  EXPECT_EQ(field("year", song), "1999");
  EXPECT_THAT(history(), ElementsAre(song));
}

// Song's folder moves to Finished and keeps its values except detected_bpm, which returns to "-".
// Other.als renamed to Other v2.als starts from the defaults. Both old paths lose their history.
TEST_F(SyncTest, MovedProjectTakesOverValuesButNotHistoryAndRenamedOneStartsAfresh) {
  write_file(at("Drafts/Song/Song.als"));
  write_file(at("Drafts/Other/Other.als"));
  sync(music_);
  for (const QString& path : {at("Drafts/Song/Song.als"), at("Drafts/Other/Other.als")}) {
    set_values(path, EDITED);
    add_history(path);
  }
  QDir().mkpath(at("Finished"));
  ASSERT_TRUE(QDir().rename(at("Drafts/Song"), at("Finished/Song")));
  ASSERT_TRUE(QFile::rename(at("Drafts/Other/Other.als"), at("Drafts/Other/Other v2.als")));

  sync(music_);

  EXPECT_THAT(paths(), ElementsAre(at("Drafts/Other/Other v2.als"), at("Finished/Song/Song.als")));
  UserValues moved = EDITED;
  moved.detected_bpm = "-";
  EXPECT_EQ(values(at("Finished/Song/Song.als")), moved);
  EXPECT_EQ(field("parent", at("Finished/Song/Song.als")), "Finished");
  EXPECT_EQ(values(at("Drafts/Other/Other v2.als")), DEFAULTS);
  EXPECT_THAT(history(), IsEmpty());
}

// A vanished row hands its values only to the same file moved: same name, DAW and modification
// time (and size where known), never to a newer project that merely shares the name.
TEST_F(SyncTest, PredecessorIsAVanishedRowOfTheSameFile) {
  const QString song = at("New/Song.als");
  write_file(song);
  set_mtime(song, QDateTime::fromSecsSinceEpoch(3000));
  write_file(at("Still/Song.als"));
  const auto with_tag = [](const char* tag) {
    UserValues v = EDITED;
    v.tag = tag;
    return v;
  };
  // Still/Song.als exists on disk, so its row is not a vanished one even though its mtime is also
  // 3000.
  add_row(at("Still/Song.als"), with_tag("still exists"), 3000);
  add_row("/gone/stranger/Song.als", with_tag("stranger"), 5000);
  add_row("/gone/same/Song.als", with_tag("same file"), 3000);
  open_db(db_, [&](Connection& c) {
    c.exec(
        "INSERT INTO projects (path, name, daw, tag) VALUES ('/gone/nomtime/Song.als', "
        "'Song.als', 'Ableton', 'no mtime')");
    c.exec(
        "INSERT INTO projects (path, name, daw, tag, mtime) VALUES ('/gone/bitwig/Song.als', "
        "'Song.als', 'Bitwig', 'other daw', 3000)");
    c.exec(
        "INSERT INTO projects (path, name, daw, tag, mtime, file_size) VALUES "
        "('/gone/bigger/Song.als', 'Song.als', 'Ableton', 'other size', 3000, 99)");
  });

  open_db(db_, [&](Connection& c) {
    // Only the row with the same name, DAW and mtime qualifies. The stranger has mtime 5000,
    // nomtime has none, bitwig is another DAW, and bigger records a file_size of 99.
    const std::optional<ProjectMetadata> found =
        _find_previous_metadata(c, "Song.als", "Ableton", FileFacts{3000, 0});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tag, "same file");
    EXPECT_FALSE(_find_previous_metadata(c, "Song.als", "Ableton", FileFacts{4000, 0}));
    // The name comparison is case-sensitive.
    EXPECT_FALSE(_find_previous_metadata(c, "song.als", "Ableton", FileFacts{3000, 0}));
  });

  // Walking New alone gives the new Song.als the values of the vanished row with the same file
  // facts.
  sync(at("New"));
  EXPECT_EQ(values(song)->tag, "same file");
}

TEST_F(SyncTest, UpsertUpdatesOnlyFileFactsAndFillsBlankTakenOverValues) {
  UserValues blank_tag = EDITED;
  blank_tag.tag = "";
  add_row("/gone/Song/Song.als", blank_tag, 1.35e9);
  add_row("/kept/Kept/Kept.als", EDITED);

  open_db(db_, [&](Connection& c) {
    // For a path that already has a row, only parent, year and the file facts change; every user
    // value stays.
    update_or_insert_project(c, "/kept/Kept/Kept.als", "Kept.als", "Ableton", "Album", "2011",
                             1.3e9);
    // The new path matches the vanished /gone row by name, DAW and mtime 1.35e9, so it takes over
    // the values: the blank tag becomes "-" and detected_bpm resets.
    update_or_insert_project(c, "/new/Song/Song.als", "Song.als", "Ableton", "-", "2012", 1.35e9);
    // The same name with mtime 1.4e9 matches no vanished row, so this project gets the defaults.
    update_or_insert_project(c, "/other/Song/Song.als", "Song.als", "Ableton", "-", "2012", 1.4e9);
  });

  EXPECT_EQ(values("/kept/Kept/Kept.als"), EDITED);
  EXPECT_EQ(field("parent", "/kept/Kept/Kept.als"), "Album");
  EXPECT_EQ(field("year", "/kept/Kept/Kept.als"), "2011");
  UserValues taken_over = EDITED;
  taken_over.tag = "-";
  taken_over.detected_bpm = "-";
  EXPECT_EQ(values("/new/Song/Song.als"), taken_over);
  EXPECT_EQ(values("/other/Song/Song.als"), DEFAULTS);
}

TEST_F(SyncTest, PackagesAndLinksAreNotEnteredAndBackupsAreSkipped) {
  write_file(at("Album/Tune.logicx/Inner/Inner.als"));
  write_file(at("Album/Old Backups/Save/Save.als"));
  write_file(at("Album/Backup/Copy.logicx/Resources/x"));
  write_file(at("Album/Song/Song [2].bwproject"));
  write_file(at("Album/Song/._Song.als"));
  write_file(at("Album/Named.als/Deep/Deep.als"));  // a folder named like a file project is walked
  write_file(at("Album/NotAPackage.logicx"));       // a file named like a package is no project
  // Outside the root: reached only through links, which are listed but never entered.
  write_file(home_.file("Elsewhere/Outside/Outside.als"));
  QDir().mkpath(home_.file("Elsewhere/Real.logicx"));
  // A link to a folder is listed but never followed, so Outside.als is never reached; links to a
  // package and to a project file are kept as projects themselves.
  ASSERT_TRUE(QFile::link(home_.file("Elsewhere"), at("Album/Shortcut")));
  ASSERT_TRUE(QFile::link(home_.file("Elsewhere/Real.logicx"), at("Album/Linked.logicx")));
  ASSERT_TRUE(QFile::link(home_.file("Elsewhere/Outside/Outside.als"), at("Album/Alias.als")));

  sync(music_);

  // Inner.als, everything under Old Backups and Backup, Song [2].bwproject, ._Song.als and the
  // file NotAPackage.logicx are all absent, while Deep.als below the folder Named.als is found.
  EXPECT_THAT(paths(), ElementsAre(at("Album/Alias.als"), at("Album/Linked.logicx"),
                                   at("Album/Named.als/Deep/Deep.als"), at("Album/Tune.logicx")));
}

// Open/Gone is dropped because Open was listed, while rows under the unlistable Locked folder keep
// their values and history; last_scan is still set.
TEST_F(SyncTest, UnlistableFolderOrRootKeepsTheRowsUnderIt) {
  write_file(at("Open/Now/Now.als"));
  add_row(at("Open/Gone/Gone.als"));
  add_row(at("Locked/Hidden/Hidden.als"), EDITED);
  add_history(at("Locked/Hidden/Hidden.als"));
  add_root(music_);
  QDir().mkpath(at("Locked"));
  ScriptedFileSystem file_system;
  file_system.unlistable = {at("Locked")};

  sync(music_, {}, file_system);

  EXPECT_THAT(paths(), ElementsAre(at("Locked/Hidden/Hidden.als"), at("Open/Now/Now.als")));
  EXPECT_EQ(values(at("Locked/Hidden/Hidden.als")), EDITED);
  EXPECT_THAT(history(), ElementsAre(at("Locked/Hidden/Hidden.als")));
  EXPECT_GT(last_scan(music_), 0);

  // A root that exists but cannot be listed is left like a missing one.
  add_row(at("Open/Gone/Gone.als"));
  // last_scan is reset so the test can show that the next sync leaves it at 0.
  open_db(db_, [&](Connection& c) { c.exec("UPDATE scan_paths SET last_scan = 0"); });
  file_system.unlistable = {music_};
  sync(music_, {}, file_system);
  EXPECT_THAT(paths(), ElementsAre(at("Locked/Hidden/Hidden.als"), at("Open/Gone/Gone.als"),
                                   at("Open/Now/Now.als")));
  EXPECT_EQ(last_scan(music_), 0);
}

// Runs a worker to its end; returns whether finished_sync came and what it printed.
struct WorkerRun {
  bool finished_sync = false;
  std::string output;
};

// A direct connection runs the slot on the worker's thread as the signal fires, which is why the
// flag is atomic. stdout is captured for the whole run, and wait blocks until the thread ends.
WorkerRun run_worker(SyncWorker& worker) {
  std::atomic<bool> emitted = false;
  QObject::connect(
      &worker, &SyncWorker::finished_sync, &worker, [&] { emitted = true; }, Qt::DirectConnection);
  testing::internal::CaptureStdout();
  worker.start();
  worker.wait();
  return {emitted, testing::internal::GetCapturedStdout()};
}

TEST_F(SyncTest, StopCommitsFinishedWorkAndSignalsOnlyDuringTheLastRootOrAfterAFailure) {
  struct Case {
    const char* name;
    const char* stop_in;  // the folder whose listing asks for the stop, or none
    QStringList committed;
    bool first_root_deleted;
    bool finished_sync;
    bool commit_fails = false;  // a reader holds the catalogue past the busy wait
  };
  // A stop in the first root commits Here.als, found before the stop, but leaves Gone.als,
  // last_scan at 0 and no finished_sync. A stop in the last root keeps everything done so far,
  // drops Gone.als and still emits the signal. When the commit fails, nothing new lands, the
  // signal is emitted and an error line is printed.
  const Case cases[] = {
      {"no stop",
       nullptr,
       {"1/Here.als", "1/Stop/Late.als", "2/Second.als", "2/Stop/Never.als"},
       true,
       true},
      {"during the first root", "1/Stop", {"1/Gone/Gone.als", "1/Here.als"}, false, false},
      {"during the last root",
       "2/Stop",
       {"1/Here.als", "1/Stop/Late.als", "2/Second.als"},
       true,
       true},
      {"during the first root, then the commit fails",
       "1/Stop",
       {"1/Gone/Gone.als"},
       false,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty Music folder and empty projects and scan_paths tables.
    QDir(music_).removeRecursively();
    open_db(db_, [&](Connection& conn) {
      conn.exec("DELETE FROM projects");
      conn.exec("DELETE FROM scan_paths");
    });
    write_file(at("1/Here.als"));
    write_file(at("1/Stop/Late.als"));
    write_file(at("2/Second.als"));
    write_file(at("2/Stop/Never.als"));
    add_root(at("1"));
    add_root(at("2"));
    add_row(at("1/Gone/Gone.als"));

    ScriptedFileSystem file_system;
    SyncWorker worker(db_, file_system);
    file_system.before_listing = [&](const QString& folder) {
      // The interruption is requested from inside the worker's listing, just before the chosen
      // folder is read.
      if (c.stop_in && folder == at(c.stop_in)) worker.requestInterruption();
    };
    std::optional<SQLite::Database> reader;
    if (c.commit_fails) {
      // Running the SELECT inside BEGIN starts the read, so the read transaction is open before
      // the worker runs; reset closes it after the run.
      reader.emplace(db_.toStdString(), SQLite::OPEN_READONLY);
      reader->exec("BEGIN");
      SQLite::Statement(*reader, "SELECT count(*) FROM projects").executeStep();
    }
    const WorkerRun run = run_worker(worker);
    reader.reset();

    QStringList expected;
    for (const QString& relative : c.committed)
      expected << at(relative);
    EXPECT_EQ(paths(), expected);
    // Root 1's last_scan is set only when that root finished.
    EXPECT_EQ(last_scan(at("1")) > 0, c.first_root_deleted);
    EXPECT_EQ(run.finished_sync, c.finished_sync);
    if (c.commit_fails)
      EXPECT_THAT(run.output, testing::StartsWith("[!] Sync Error: "));
    else
      EXPECT_EQ(run.output, "");
  }
}

// Moved from one root to another, a project keeps its values whichever root is walked first.
TEST_F(SyncTest, ProjectMovedBetweenRootsKeepsItsValuesInBothDirections) {
  // Both directions are tested, so the project must keep its values whether its new root is walked
  // before or after its old one.
  for (const auto& [from, to] : {std::pair{"A", "B"}, {"B", "A"}}) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    QDir(music_).removeRecursively();
    open_db(db_, [&](Connection& c) {
      c.exec("DELETE FROM projects");
      c.exec("DELETE FROM scan_paths");
    });
    add_root(at("A"));
    add_root(at("B"));
    write_file(at(QString(from) + "/Song/Song.als"));
    QDir().mkpath(at(to));
    // A worker built without a file system uses the real one.
    SyncWorker first(db_);
    run_worker(first);
    set_values(at(QString(from) + "/Song/Song.als"), EDITED);
    ASSERT_TRUE(QDir().rename(at(QString(from) + "/Song"), at(QString(to) + "/Song")));

    SyncWorker second(db_);
    EXPECT_EQ(run_worker(second).output, "");

    EXPECT_THAT(paths(), ElementsAre(at(QString(to) + "/Song/Song.als")));
    UserValues moved = EDITED;
    moved.detected_bpm = "-";
    EXPECT_EQ(values(at(QString(to) + "/Song/Song.als")), moved);
    // After the takeover, no departed entry remains for the old path.
    EXPECT_THAT(departed(), IsEmpty());  // taken over once, not kept twice
  }
}

// A root whose drive is unplugged while its mount folder stays, and a root removed and added
// again: the projects that come back at their paths get their values back; a renamed one does not.
TEST_F(SyncTest, ProjectsThatComeBackGetTheirValuesBack) {
  const QString root = at("Drive");
  add_root(root);
  write_file(root + "/Song/Song.als");
  write_file(root + "/Tune/Tune.als");
  sync(root);
  set_values(root + "/Song/Song.als", EDITED);
  set_values(root + "/Tune/Tune.als", EDITED);
  add_history(root + "/Song/Song.als");
  UserValues returned = EDITED;
  returned.detected_bpm = "-";

  // The root still exists but is empty, so its rows go and their values move to departed_projects,
  // while the history is dropped.
  QDir(root).removeRecursively();  // unplugged: the empty mount folder stays
  QDir().mkpath(root);
  sync(root);
  EXPECT_THAT(paths(), IsEmpty());
  EXPECT_THAT(history(), IsEmpty());
  EXPECT_THAT(departed(), ElementsAre(root + "/Song/Song.als", root + "/Tune/Tune.als"));

  write_file(root + "/Song/Song.als");
  write_file(root + "/Tune/Tune v2.als");
  // Song.als, back at its own path, gets its values with detected_bpm reset. Tune v2.als is a new
  // name, so it gets the defaults, and Tune.als's entry stays.
  sync(root);
  EXPECT_EQ(values(root + "/Song/Song.als"), returned);
  EXPECT_EQ(values(root + "/Tune/Tune v2.als"), DEFAULTS);
  EXPECT_THAT(departed(), ElementsAre(root + "/Tune/Tune.als"));

  set_values(root + "/Song/Song.als", EDITED);
  // Removing the root drops its rows and its scan_paths row; the values still come back once the
  // root is added and synced again.
  open_db(db_, [&](Connection& c) { remove_scan_root(c, root); });
  EXPECT_THAT(paths(), IsEmpty());
  EXPECT_THAT(column("SELECT path FROM scan_paths"), IsEmpty());
  add_root(root);
  sync(root);
  EXPECT_EQ(values(root + "/Song/Song.als"), returned);
  EXPECT_EQ(values(root + "/Tune/Tune v2.als"), DEFAULTS);
}

// A removed root's projects keep their values for themselves: a new project that only shares a
// name gets nothing, whether it appears before or after the root comes back, while the same file
// moved elsewhere takes them over.
TEST_F(SyncTest, DepartedValuesGoBackOnlyToTheSameProject) {
  // Run with the stranger appearing both before and after root A comes back.
  for (const bool stranger_first : {true, false}) {
    SCOPED_TRACE(stranger_first ? "stranger first" : "root back first");
    QDir(music_).removeRecursively();
    open_db(db_, [&](Connection& c) {
      for (const char* table : {"projects", "scan_paths", "departed_projects"})
        c.exec(std::string("DELETE FROM ") + table);
    });
    const QString mine = at("A/x/Song.als");
    const QString other = at("B/y/Song.als");
    const QString stranger = at("B/z/Song.als");
    write_file(mine);
    write_file(other);
    // Distinct mtimes for mine, other and stranger, so no two of them match as the same file.
    set_mtime(mine, QDateTime::fromSecsSinceEpoch(1'600'000'000));
    set_mtime(other, QDateTime::fromSecsSinceEpoch(1'600'000'100));
    add_root(at("A"));
    add_root(at("B"));
    sync(at("A"));
    sync(at("B"));
    set_values(mine, EDITED);
    UserValues returned = EDITED;
    returned.detected_bpm = "-";

    // Removing root A moves mine's values into departed_projects; syncing B then gives them to
    // nothing there.
    open_db(db_, [&](Connection& c) { remove_scan_root(c, at("A")); });
    sync(at("B"));
    const auto add_stranger = [&] {
      write_file(stranger);
      set_mtime(stranger, QDateTime::fromSecsSinceEpoch(1'600'000'200));
      sync(at("B"));
      EXPECT_EQ(values(stranger), DEFAULTS);
    };
    const auto add_root_back = [&] {
      add_root(at("A"));
      sync(at("A"));
      EXPECT_EQ(values(mine), returned);
    };
    if (stranger_first) {
      add_stranger();
      add_root_back();
    } else {
      add_root_back();
      add_stranger();
    }
    // other, in root B, never gets mine's values.
    EXPECT_EQ(values(other), DEFAULTS);
  }
}

// A departed entry at the project's own path wins over a newer entry of the same file elsewhere;
// with no entry at its path, the same file moved takes its values over.
TEST_F(SyncTest, TheProjectsOwnDepartedEntryWinsOverTheSameFileElsewhere) {
  const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  const QString song = at("Album/Song.als");
  write_file(song);
  set_mtime(song, QDateTime::fromSecsSinceEpoch(2000));
  const auto depart = [&](const QString& path, const char* tag, double departed_at) {
    open_db(db_, [&](Connection& c) {
      c.exec(
          "INSERT INTO departed_projects (path, name, daw, departed_at, tag, mtime, file_size) "
          "VALUES (?, 'Song.als', 'Ableton', ?, ?, 2000, 0)",
          path, departed_at, tag);
    });
  };
  // The entry at the project's own path departed two hours ago and the other only a minute ago,
  // yet the own entry wins.
  depart(song, "own", now - 7200);
  depart("/elsewhere/Song.als", "moved", now - 60);
  sync(music_);
  EXPECT_EQ(values(song)->tag, "own");

  const QString copy = at("Copy/Song.als");
  write_file(copy);
  set_mtime(copy, QDateTime::fromSecsSinceEpoch(2000));
  sync(music_);
  // The copy has no entry at its own path, so it takes the newer entry of the same file; after
  // that both entries are used up.
  EXPECT_EQ(values(copy)->tag, "moved");
  EXPECT_THAT(departed(), IsEmpty());
}

TEST_F(SyncTest, DepartedEntriesPastTheAgeOrCountLimitAreNotUsed) {
  const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  const auto depart = [&](const QString& path, double departed_at) {
    open_db(db_, [&](Connection& c) {
      c.exec(
          "INSERT INTO departed_projects (path, name, daw, departed_at, tag, bpm, key_sig, "
          "favorite, project_type, notes, analyzed_audio, mtime) "
          "VALUES (?, ?, 'Ableton', ?, 'Mixing', '128', 'A minor', 1, 'Client', 'n', '', 2000)",
          path, path.section('/', -1), departed_at);
    });
  };
  // A minute past DEPARTED_MAX_AGE_SECONDS, so it is beyond the age limit.
  depart("/gone/Old/Old.als", now - DEPARTED_MAX_AGE_SECONDS - 60);
  // Two hours inside the age limit.
  depart("/gone/Recent/Recent.als", now - DEPARTED_MAX_AGE_SECONDS + 7200);
  // One hour inside the age limit, and older than Recent, so it is the entry pushed out when the
  // count limit is reached.
  depart("/gone/Crowded/Crowded.als", now - DEPARTED_MAX_AGE_SECONDS + 3600);
  // Newer entries that, with the recent one and the next departure, fill the count limit.
  open_db(db_, [&](Connection& c) {
    // Adds DEPARTED_MAX_ENTRIES - 2 entries, departed an hour ago and named /filler/1.als onward
    // by a recursive count. With Recent and Leaving they make exactly DEPARTED_MAX_ENTRIES.
    c.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO departed_projects (path, name, daw, departed_at) "
        "SELECT '/filler/' || i || '.als', i || '.als', 'Ableton', ? FROM n",
        DEPARTED_MAX_ENTRIES - 2, now - 3600);
  });
  add_row(at("Leaving/Leaving.als"));
  sync(music_);  // one departure: the count limit applies

  // The same files, moved while they were gone.
  for (const char* name : {"Old", "Recent", "Crowded"}) {
    write_file(at(QString("New/%1/%1.als").arg(name)));
    set_mtime(at(QString("New/%1/%1.als").arg(name)), QDateTime::fromSecsSinceEpoch(2000));
  }
  sync(music_);
  // Old is past the age limit and Crowded falls outside the newest DEPARTED_MAX_ENTRIES, so only
  // Recent gives its values.
  EXPECT_EQ(values(at("New/Old/Old.als")), DEFAULTS);
  EXPECT_EQ(values(at("New/Recent/Recent.als"))->tag, "Mixing");
  EXPECT_EQ(values(at("New/Crowded/Crowded.als")), DEFAULTS);
}

// Names in bytes that are not UTF-8 (Latin-1 here) would be stored as paths that name nothing.
TEST_F(SyncTest, NamesThatAreNotUtf8AreSkippedWithOneLinePerFolder) {
  write_file(at("Album/Song/Song.als"));
  const std::string album = QFile::encodeName(at("Album")).toStdString();
  // The folders are created from byte names with POSIX calls, because the names are not valid
  // UTF-8.
  ASSERT_EQ(::mkdir((album + "/Caf\xe9").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((album + "/Caf\xe9/Inside").c_str(), 0755), 0);
  for (const char* file :
       {"/Caf\xe9/Inside/Inside.als", "/Caf\xe9.als", "/Song/Caf\xe9.als", "/Song/notes\xe9.txt"})
    ASSERT_TRUE(std::ofstream(album + file).good());

  testing::internal::CaptureStdout();
  sync(music_);
  const std::string output = testing::internal::GetCapturedStdout();

  // Only the valid project stays; nothing inside the folder with the bad name is entered.
  EXPECT_THAT(paths(), ElementsAre(at("Album/Song/Song.als")));
  // One line per folder that holds bad names: Album for the folder and the .als file with bad
  // names, and Album/Song for its two files.
  EXPECT_EQ(output, "[!] Sync Skipped: names that are not valid UTF-8 in '" +
                        at("Album").toStdString() +
                        "'\n[!] Sync Skipped: names that are not valid " + "UTF-8 in '" +
                        at("Album/Song").toStdString() + "'\n");
}

TEST_F(SyncTest, BrokenLinkNamedLikeAProjectIsSkippedAndKeepsItsRow) {
  write_file(at("1/Fine.als"));
  write_file(at("2/Fine too.als"));
  // A link named like a project whose target does not exist.
  ASSERT_TRUE(QFile::link(at("nowhere/Target.als"), at("2/Dead.als")));
  add_root(at("1"));
  add_root(at("2"));
  add_row(at("1/Gone/Gone.als"));
  add_row(at("2/Dead.als"), EDITED);
  add_history(at("2/Dead.als"));

  SyncWorker worker(db_);
  const WorkerRun run = run_worker(worker);

  // The dead link's row keeps its values and history, both roots still get last_scan, and exactly
  // one line naming Dead.als is printed.
  EXPECT_THAT(paths(), ElementsAre(at("1/Fine.als"), at("2/Dead.als"), at("2/Fine too.als")));
  EXPECT_EQ(values(at("2/Dead.als")), EDITED);
  EXPECT_THAT(history(), ElementsAre(at("2/Dead.als")));
  EXPECT_GT(last_scan(at("1")), 0);
  EXPECT_GT(last_scan(at("2")), 0);
  EXPECT_TRUE(run.finished_sync);
  EXPECT_THAT(run.output, testing::StartsWith("[!] "));
  EXPECT_THAT(run.output, testing::HasSubstr("Dead.als"));
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1);
}

}  // namespace
}  // namespace tracknook
