/*
 * Tests the catalogue's waveform store. Peaks belong to one project and are keyed by the audio
 * path together with its size and modification time. An older catalogue gains the table through
 * init_db, a later write for another audio file replaces the earlier peaks, and deleting the
 * project row removes its peaks. The helpers build ramp peaks and compare them within 1/32767,
 * because stored peaks may differ by that much. Other tests check the stamp read from disk and the
 * encoding of the peak pairs.
 */
#include "core/database/waveform_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/config.h"
#include "core/database/catalogue.h"
#include "core/database/connection.h"
#include "support/temp_home.h"

namespace tracknook {
namespace {

using test::TempHome;

// Each pair is i/count with its negative as the low value, so count 4 gives highs 0, 0.25, 0.5 and
// 0.75 and never reaches 1.
WaveformPeaks ramp(int count, double duration) {
  WaveformPeaks peaks;
  for (int i = 0; i < count; ++i) {
    const float v = static_cast<float>(i) / count;
    peaks.low.push_back(-v);
    peaks.high.push_back(v);
  }
  peaks.duration_seconds = duration;
  return peaks;
}

void expect_near(const WaveformPeaks& got, const WaveformPeaks& want) {
  // ASSERT stops the comparison on a size mismatch, so the loop below never indexes past either
  // list.
  ASSERT_EQ(got.low.size(), want.low.size());
  EXPECT_DOUBLE_EQ(got.duration_seconds, want.duration_seconds);
  for (std::size_t i = 0; i < want.low.size(); ++i) {
    EXPECT_NEAR(got.low[i], want.low[i], 1.0 / 32767);
    EXPECT_NEAR(got.high[i], want.high[i], 1.0 / 32767);
  }
}

// A catalogue of a version without waveforms gains the table; peaks are found only for the same
// project, the same audio file and the same size and time; a project keeps one waveform, and
// leaving the catalogue takes it along.
TEST(WaveformStore, UpgradesOldCataloguesAndKeysPeaksByFileStamp) {
  TempHome home;
  const QString db = home.file("old/studio_standard.db");
  QDir().mkpath(QFileInfo(db).path());
  // The table is created by hand in an older layout with no waveform table, so init_db has to add
  // one.
  open_db(db, [](Connection& c) {
    c.database().exec(
        "CREATE TABLE projects (path TEXT PRIMARY KEY, name TEXT, daw TEXT, tag TEXT, "
        "parent TEXT, year TEXT, mtime REAL)");
    for (const char* path : {"/m/A/Song.als", "/m/B/Beat.flp"})
      c.exec("INSERT INTO projects (path, name, daw) VALUES (?, 'n', 'Ableton')", path);
  });
  set_db_path(TRACKNOOK_CONFIG, db);
  init_db(TRACKNOOK_CONFIG);
  // The second call checks that the upgrade can run again on a catalogue that has already been
  // upgraded.
  init_db(TRACKNOOK_CONFIG);

  const AudioFileStamp stamp{4096, 1700000000.5};
  const WaveformPeaks peaks = ramp(1000, 301.25);
  open_db(db, [&](Connection& c) {
    EXPECT_TRUE(write_waveform(c, "/m/A/Song.als", "/m/A/Song Master.wav", stamp, peaks));
    // There is no project row for this path, so the write is refused.
    EXPECT_FALSE(write_waveform(c, "/m/gone.als", "/m/gone.wav", stamp, peaks));
  });
  open_db(db, [&](Connection& c) {
    expect_near(*stored_waveform(c, "/m/A/Song.als", "/m/A/Song Master.wav", stamp), peaks);
    struct Case {
      const char* name;
      const char* project;
      const char* audio;
      AudioFileStamp stamp;
    };
    // Each miss changes one part of the key: the size, the mtime, the audio path or the project.
    const Case misses[] = {
        {"file grew", "/m/A/Song.als", "/m/A/Song Master.wav", {4097, stamp.mtime}},
        {"file touched", "/m/A/Song.als", "/m/A/Song Master.wav", {4096, stamp.mtime + 1}},
        {"other audio", "/m/A/Song.als", "/m/A/Song Mix.wav", stamp},
        {"other project", "/m/B/Beat.flp", "/m/A/Song Master.wav", stamp},
    };
    for (const Case& miss : misses)
      EXPECT_EQ(stored_waveform(c, miss.project, miss.audio, miss.stamp), std::nullopt)
          << miss.name;
    // Another audio file chosen later replaces the first one's peaks.
    write_waveform(c, "/m/A/Song.als", "/m/A/Song Mix.wav", stamp, ramp(10, 3));
    EXPECT_EQ(stored_waveform(c, "/m/A/Song.als", "/m/A/Song Master.wav", stamp), std::nullopt);
    EXPECT_TRUE(stored_waveform(c, "/m/A/Song.als", "/m/A/Song Mix.wav", stamp));
    c.exec("DELETE FROM projects WHERE path = ?", QString("/m/A/Song.als"));
  });
  open_db(db, [&](Connection& c) {
    SQLite::Statement q = c.prepare("SELECT COUNT(*) FROM waveform_peaks");
    q.executeStep();
    // A count of zero shows that deleting the project also removed its remaining peaks.
    EXPECT_EQ(q.getColumn(0).getInt(), 0);
  });
}

TEST(WaveformStore, FileStampFollowsTheFileOnDisk) {
  TempHome home;
  const QString path = home.file("a.wav");
  // A path that does not exist yet gives no stamp.
  EXPECT_EQ(audio_file_stamp(path), std::nullopt);
  test::write_file(path, "12345");
  const auto stamp = audio_file_stamp(path);
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size, 5);
  EXPECT_EQ(audio_file_stamp(home.path()), std::nullopt);  // a folder is no audio file
}

TEST(WaveformPeaks, PairsRoundTripAndRejectPartialBytes) {
  const WaveformPeaks peaks = ramp(7, 0);
  expect_near(*decode_peak_pairs(encode_peak_pairs(peaks)), peaks);
  // Six bytes are not a whole number of encoded pairs, so decoding refuses them; empty bytes
  // decode to empty peaks.
  EXPECT_EQ(decode_peak_pairs(QByteArray(6, '\0')), std::nullopt);
  EXPECT_TRUE(decode_peak_pairs(QByteArray())->low.empty());
}

}  // namespace
}  // namespace tracknook
