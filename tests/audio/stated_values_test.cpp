/*
 * Checks how values a project file states about itself become catalogue text: a tempo as a BPM
 * string, a note and mode as a catalogue key, and a whole file read by the reader its extension
 * selects. The tempo and key helpers are pure functions, checked against tables of cases. The file
 * tests first write fixture files into a temporary folder. read_stated_values throws
 * ProjectFileError on a damaged file, while read_stated_values_reporting turns that into an empty
 * result and one printed line.
 */
#include "audio/project_files/stated_values.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>

#include "audio/project_file_fixtures.h"

namespace tracknook {
namespace {

TEST(StatedValues, TempoIsAWholeNumberWhenItIsOneOtherwiseOneDecimal) {
  // The value is rounded to one decimal first, and a zero decimal is then dropped:
  // 127.99996948242188 rounds to 128.0 and is written "128", 99.96 gives "100", and 92.25 gives
  // "92.3".
  const std::pair<double, const char*> cases[] = {
      {120.0, "120"}, {128.5, "128.5"}, {127.99996948242188, "128"},
      {99.96, "100"}, {92.25, "92.3"},  {5.0, "5"},
      {999.0, "999"}, {86.04, "86"},
  };
  for (const auto& [bpm, text] : cases)
    EXPECT_EQ(stated_bpm_text(bpm), text) << bpm;
  // Only 5 to 999 are accepted: 4.9 and 1000 throw, as do zero, negatives, NaN and infinity.
  for (const double bad : {0.0, 4.9, 1000.0, -120.0, double(NAN), double(INFINITY)})
    EXPECT_THROW(stated_bpm_text(bad), ProjectFileError) << bad;
}

TEST(StatedValues, NoteNamesBecomeTheCataloguesKeys) {
  struct Case {
    const char* note;
    const char* mode;
    std::optional<QString> key;
  };
  // Sharps are written as their flat equivalents (F# and D# as Gb and Eb), and B# and Cb wrap to C
  // and B. Lower-case letters, ♯ and ♭, surrounding spaces and an upper-case mode are accepted. H,
  // a mode other than major or minor, an empty note and a double sharp give no key.
  const Case cases[] = {
      {"C", "major", "C Maj"},     {"F#", "minor", "Gb Min"},     {"Gb", "minor", "Gb Min"},
      {"Eb", "MAJOR", "Eb Maj"},   {"D#", "major", "Eb Maj"},     {"B#", "major", "C Maj"},
      {"Cb", "minor", "B Min"},    {"c♯", "minor", "Db Min"},     {"A♭", "major", "Ab Maj"},
      {" E ", "minor", "E Min"},   {"H", "major", std::nullopt},  {"C", "dorian", std::nullopt},
      {"", "major", std::nullopt}, {"Cx", "major", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(catalogue_key(QString::fromUtf8(c.note), c.mode), c.key) << c.note << ' ' << c.mode;
}

TEST(StatedValues, ChoosesTheReaderByExtension) {
  QTemporaryDir dir;
  const QString als = dir.filePath("Song.ALS");
  const QString flp = dir.filePath("Beat.flp");
  const QString logic = dir.filePath("Tune.logicx");
  const QString bitwig = dir.filePath("Other.bwproject");
  ASSERT_TRUE(test::write_file(als, test::gzip(test::ableton_set("MainTrack", "122"))));
  ASSERT_TRUE(test::write_file(flp, test::FlpWriter().dword_event(156, 140500).file()));
  ASSERT_TRUE(test::write_logic_alternative(logic, "000", test::logic_metadata(98, "Ab", "minor")));
  ASSERT_TRUE(test::write_file(bitwig, "anything"));

  // The upper-case .ALS still matches, so extensions are compared without regard to case. An
  // unknown extension and a missing file both give empty values rather than an error.
  EXPECT_EQ(read_stated_values(als), (StatedValues{"122", std::nullopt}));
  EXPECT_EQ(read_stated_values(flp), (StatedValues{"140.5", std::nullopt}));
  EXPECT_EQ(read_stated_values(logic), (StatedValues{"98", "Ab Min"}));
  EXPECT_EQ(read_stated_values(bitwig), StatedValues{});
  EXPECT_EQ(read_stated_values(dir.filePath("Vanished.als")), StatedValues{});
  EXPECT_TRUE(has_stated_values_reader(als));
  EXPECT_FALSE(has_stated_values_reader(bitwig));
}

TEST(StatedValues, ABadFileStatesNothingAndWritesOneLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Broken.als");
  // Cutting the gzip stream to its first 40 bytes leaves a set that cannot be read.
  ASSERT_TRUE(test::write_file(path, test::gzip(test::ableton_set()).left(40)));
  EXPECT_THROW(read_stated_values(path), ProjectFileError);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_stated_values_reporting(path), StatedValues{});
  const std::string output = testing::internal::GetCapturedStdout();
  // rfind at position 0 is a starts-with test: the output must open with the prefix and the file's
  // path, and exactly one newline means exactly one line.
  EXPECT_EQ(output.rfind("[!] Project File Error: " + path.toStdString() + ": ", 0), 0u) << output;
  EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
}

}  // namespace
}  // namespace tracknook
