// The CSV export: exact bytes, a read-back through an independent CSV parser, local times, and
// the targets it must refuse or fail on without harm.
#include "core/database/csv_export.h"

#include <csv.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <ctime>
#include <stdexcept>
#include <vector>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "core/database/project_contents_store.h"
#include "support/temp_home.h"

namespace tracknook::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Parses CSV text strictly (RFC 4180 quoting, no trimming) with libcsv.
Rows parse_csv(const QByteArray& bytes) {
  // The callbacks reach the results through this struct, which libcsv passes back as the opaque
  // data pointer; row gathers fields until the record callback moves it into rows.
  struct State {
    Rows rows;
    std::vector<std::string> row;
  } state;
  csv_parser parser;
  // CSV_STRICT makes a stray quote inside a field an error, and CSV_STRICT_FINI makes an unclosed
  // quoted field at the end an error, so malformed quoting cannot slip through.
  csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
  // Returning 0 for every character means no character counts as a space, so a field such as the
  // guarded "'\tTab" keeps its leading characters exactly.
  csv_set_space_func(&parser, [](unsigned char) { return 0; });
  const auto on_field = [](void* data, size_t size, void* out) {
    static_cast<State*>(out)->row.emplace_back(static_cast<const char*>(data), size);
  };
  const auto on_record = [](int, void* out) {
    auto* s = static_cast<State*>(out);
    // A moved-from vector is valid but unspecified, so row is cleared before the next record's
    // fields arrive.
    s->rows.push_back(std::move(s->row));
    s->row.clear();
  };
  // csv_parse returns how many bytes it consumed, so a count short of the input means a parse
  // error; csv_fini then flushes a last record that has no line break.
  const bool parsed = csv_parse(&parser, bytes.constData(), bytes.size(), on_field, on_record,
                                &state) == static_cast<size_t>(bytes.size()) &&
                      csv_fini(&parser, on_field, on_record, &state) == 0;
  // Freed before the throw, so a failed parse does not leave the parser's buffers allocated.
  csv_free(&parser);
  if (!parsed) throw std::runtime_error("not valid CSV");
  return state.rows;
}

// Sets the local time zone for the life of the object.
class LocalZone {
 public:
  // Records whether TZ was set as well as its value, because an unset TZ and an empty one are
  // restored differently; tzset makes the C library reread TZ so local-time conversions use the
  // new zone at once.
  explicit LocalZone(const char* zone)
      : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  // Restores the earlier TZ, or removes it if there was none, then calls tzset again so later
  // tests see the original zone.
  ~LocalZone() {
    if (had_)
      qputenv("TZ", old_);
    else
      qunsetenv("TZ");
    tzset();
  }

 private:
  QByteArray old_;
  bool had_;
};

class CsvExportTest : public testing::Test {
 protected:
  // Each test gets a catalogue path inside its own temporary home, registered with set_db_path and
  // passed to init_db before any rows are added.
  void SetUp() override {
    db_path = home.file("catalogue/studio.db");
    set_db_path(TRACKNOOK_CONFIG, db_path);
    init_db(TRACKNOOK_CONFIG);
  }

  // Four projects with distinct mtimes so the newest-first order can be checked: /m/a
  // (1700000000.5), /m/b, /m/c, then /m/d with a NULL mtime last. Their fields carry commas,
  // quotes, a line break and leading =, +, @ and tab characters to exercise quoting and formula
  // guards.
  void add_rows() {
    open_db(db_path, [](Connection& c) {
      const char* insert =
          "INSERT INTO projects (path, name, daw, tag, parent, bpm, key_sig, year, mtime, "
          "favorite, project_type, notes, analyzed_audio, detected_bpm) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
      c.exec(insert, "/m/b", "Say \"hi\".flp", "FLStudio", "-", "-", "-", "Err", "2020",
             1600000000.0, 0, "-", "", "", "-");
      c.exec(insert, "/m/a", "Mix, final.als", "Ableton", "Mixing", "Album", "120", "C major",
             "2023", 1700000000.5, 1, "Client", "line one\nline two", "/m/a/mix.wav", "118.5");
      c.exec(insert, "/m/c", "=HYPERLINK(\"http://x\",\"y\").als", "Ableton", "+custom", "\tTab",
             "-5", "-", "2017", 1500000000.0, 0, "-", "@SUM(A1)", "", "-");
      // A row with NULLs where older versions left values unset.
      c.exec(insert, "/m/d", "plain.als", "Ableton", "-", "-", "-", "-", nullptr, nullptr, 0, "-",
             "", "", "-");
    });
  }

  // Writes into an in-memory QBuffer, so these tests see the exact bytes without a target file.
  QByteArray export_bytes() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write_catalogue_csv(db_path, buffer);
    return buffer.data();
  }

  TempHome home;
  QString db_path;
};

// Seventeen columns, ended by CRLF like every record; the last four hold the plugin and sample
// counts.
const QByteArray HEADER =
    "Favorite,DAW,Name,Folder,BPM,Detected BPM,Key,Year,Status,Context,Notes,Analyzed Audio,"
    "Modified,Plugins,Samples,Missing Plugins,Missing Samples\r\n";

TEST_F(CsvExportTest, WritesEveryProjectNewestFirstWithQuotingGuardsAndLocalTimes) {
  LocalZone zone("IST-5:30");  // UTC+05:30, no daylight saving
  add_rows();
  // Worked example: mtime 1700000000.5 is 2023-11-14 22:13:20 UTC, and adding 5:30 gives
  // 2023-11-15 03:43:20 with the half second dropped. Fields with a comma, quote or line break are
  // quoted with inner quotes doubled; values starting with =, +, @ or tab gain a leading
  // apostrophe, while -5 and a lone - stay as written.
  const QByteArray expected =
      HEADER +
      "1,Ableton,\"Mix, final.als\",Album,120,118.5,C major,2023,Mixing,Client,"
      "\"line one\nline two\",/m/a/mix.wav,2023-11-15 03:43:20,,,,\r\n"
      "0,FLStudio,\"Say \"\"hi\"\".flp\",-,-,-,Err,2020,-,-,,,2020-09-13 17:56:40,,,,\r\n"
      "0,Ableton,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\").als\",'\tTab,-5,-,-,2017,'+custom,-,"
      "'@SUM(A1),,2017-07-14 08:10:00,,,,\r\n"
      "0,Ableton,plain.als,-,-,-,-,,-,-,,,,,,,\r\n";
  const QByteArray bytes = export_bytes();
  EXPECT_EQ(bytes, expected);
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

  // Reading back through libcsv shows the quoting is valid RFC 4180 rather than just equal to a
  // hand-written string; row 0 is the header, and the embedded line break stays inside one field.
  const Rows rows = parse_csv(bytes);
  ASSERT_EQ(rows.size(), 5u);
  for (const auto& row : rows)
    EXPECT_EQ(row.size(), 17u);
  EXPECT_EQ(rows[1][2], "Mix, final.als");
  EXPECT_EQ(rows[1][10], "line one\nline two");
  EXPECT_EQ(rows[2][2], "Say \"hi\".flp");
  EXPECT_EQ(rows[3][2], "'=HYPERLINK(\"http://x\",\"y\").als");
  // Row 4 is /m/d: its NULL year and mtime come out as empty fields.
  EXPECT_EQ(rows[4][7], "");
  EXPECT_EQ(rows[4][12], "");
}

// The counts follow the 13 columns: known for a project read, empty where they are unknown (not
// read, a DAW without a reader, plugins that a format does not name).
TEST_F(CsvExportTest, CountsPluginsAndSamplesWhereTheyAreKnown) {
  add_rows();
  // /m/a gets two plugins (one missing) and three samples (two missing); /m/c gets unreadable
  // plugins and one found sample; /m/b is marked CONTENTS_UNSUPPORTED; /m/d gets no contents row
  // at all.
  open_db(db_path, [](Connection& c) {
    ContentsRow mix;
    mix.path = "/m/a";
    mix.plugins = {{"Serum", "", "VST", 2, PluginState::missing},
                   {"Pro-Q 3", "", "VST3", 1, PluginState::installed}};
    mix.samples = {{"a.wav", "", std::nullopt, SampleState::found},
                   {"b.wav", "", std::nullopt, SampleState::missing},
                   {"c.wav", "", std::nullopt, SampleState::missing}};
    write_project_contents(c, mix);
    ContentsRow logic;
    logic.path = "/m/c";
    logic.plugins_readable = false;
    logic.samples = {{"a.wav", "", std::nullopt, SampleState::found}};
    write_project_contents(c, logic);
    ContentsRow bitwig;
    bitwig.path = "/m/b";
    bitwig.status = CONTENTS_UNSUPPORTED;
    write_project_contents(c, bitwig);
  });
  const Rows rows = parse_csv(export_bytes());
  ASSERT_EQ(rows.size(), 5u);
  // Takes the last four fields, Plugins, Samples, Missing Plugins and Missing Samples, which start
  // at index 13.
  const auto counts = [&](std::size_t row) {
    return std::vector<std::string>(rows[row].begin() + 13, rows[row].end());
  };
  // Rows follow export order: 1 is /m/a, 2 /m/b, 3 /m/c, 4 /m/d. For /m/c the plugin columns are
  // empty while the sample columns read 1 and 0, so an unreadable half does not blank the other.
  EXPECT_EQ(counts(1), (std::vector<std::string>{"2", "3", "1", "2"}));
  EXPECT_EQ(counts(2), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(counts(3), (std::vector<std::string>{"", "1", "", "0"}));
  EXPECT_EQ(counts(4), (std::vector<std::string>{"", "", "", ""}));
}

// Without add_rows the catalogue holds no projects, so the output is the header record alone.
TEST_F(CsvExportTest, EmptyCatalogueGivesTheHeaderOnly) {
  EXPECT_EQ(export_bytes(), HEADER);
}

TEST(CsvField, GuardsFormulasButNotPlaceholdersOrPlainNumbers) {
  // nullopt writes nothing, just like an empty string. The apostrophe guard applies to a leading
  // =, @ or carriage return, and to a leading - or + that does not begin a plain number or form
  // the lone placeholder; a carriage return or comma then also puts double quotes around the
  // guarded value.
  const struct {
    std::optional<QString> value;
    QByteArray written;
  } cases[] = {
      {std::nullopt, ""},
      {"", ""},
      {"-", "-"},
      {"-12.5", "-12.5"},
      {"+3", "+3"},
      {"-mix", "'-mix"},
      {"=1+2", "'=1+2"},
      {"@me", "'@me"},
      {"\rx", "\"'\rx\""},
      {"a=b", "a=b"},
      {"=a,b", "\"'=a,b\""},
      {"小样", "小样"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(csv_field(c.value), c.written) << c.value.value_or("NULL").toStdString();
}

TEST_F(CsvExportTest, ReplacesAnExistingFileAndLeavesNoTemporaryFile) {
  const QString target = home.file("out/projects.csv");
  // The old content is longer than the header, so an export that overwrote in place without
  // truncating would leave its tail behind; listing hidden files as well shows that no temporary
  // file remains beside the result.
  write_file(target, "old content that is longer than the header record ...................\n");
  export_catalogue_csv(db_path, target);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), HEADER);
  EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"projects.csv"}));
}

TEST_F(CsvExportTest, RefusesTheCatalogueAndItsSideFilesHoweverWritten) {
  add_rows();
  // The catalogue's bytes are captured first so the test can show that no refused export altered
  // them.
  const QByteArray before = [&] {
    QFile f(db_path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  ASSERT_TRUE(QFile::link(db_path, home.file("link.csv")));
  // Each target names the catalogue itself, its -journal or -wal side file, the catalogue through
  // a path containing .. or //, or a symlink to it; every one must be refused with
  // std::runtime_error.
  for (const QString& target :
       QStringList{db_path, db_path + "-journal", db_path + "-wal",
                   home.file("catalogue/../catalogue/studio.db"), home.file("catalogue//studio.db"),
                   home.file("link.csv")}) {
    EXPECT_THROW(export_catalogue_csv(db_path, target), std::runtime_error) << target.toStdString();
  }
  QFile after(db_path);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
  // The -journal target must not have been created by the refused attempt.
  EXPECT_FALSE(QFileInfo::exists(db_path + "-journal"));
}

TEST_F(CsvExportTest, AFailedExportKeepsTheEarlierFile) {
  const QString target = home.file("projects.csv");
  write_file(target, "earlier export\r\n");
  const QString not_a_catalogue = home.file("notes.txt");
  // The source is a text file that SQLite rejects, so the export fails; the earlier export must
  // survive untouched, and the patterns also match hidden names so a leftover temporary file would
  // show up.
  write_file(not_a_catalogue, "this is not a database, just some text that SQLite rejects");
  EXPECT_THROW(export_catalogue_csv(not_a_catalogue, target), std::runtime_error);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "earlier export\r\n");
  EXPECT_EQ(QDir(home.path()).entryList({"*.csv*", ".*.csv*"}, QDir::Files | QDir::Hidden),
            QStringList({"projects.csv"}));
}

TEST_F(CsvExportTest, AFullDeviceIsAnError) {
  // Opening /dev/full succeeds but every write fails for lack of space, so the export must report
  // that as an error; the device exists only on some systems, hence the skip.
  if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  add_rows();
  try {
    export_catalogue_csv(db_path, "/dev/full");
    ADD_FAILURE() << "the export to a full device reported success";
  } catch (const std::runtime_error& error) {
    // The message must not be empty, so a failed export always says something.
    EXPECT_NE(std::string(error.what()), "");
  }
  // The device is written in place, never replaced.
  EXPECT_FALSE(QFileInfo("/dev/full").isFile());
}

TEST(CsvSuffix, IsAddedOnlyWhenTheNameHasNone) {
  EXPECT_EQ(with_csv_suffix("/x/projects"), "/x/projects.csv");
  EXPECT_EQ(with_csv_suffix("/x/projects.csv"), "/x/projects.csv");
  EXPECT_EQ(with_csv_suffix("/x/projects.txt"), "/x/projects.txt");
  // Only the last path component is checked for a suffix: the dot in /x.d does not count, and an
  // existing .txt suffix is kept rather than replaced.
  EXPECT_EQ(with_csv_suffix("/x.d/projects"), "/x.d/projects.csv");
}

}  // namespace
}  // namespace tracknook::test
