#include "audio/tempo.h"
#include "audio/onset.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

constexpr int RATE = 22050;

// Click tracks land on their tempo with both autocorrelation windows, off the whole-lag grid
// (at a 512-sample hop, whole lags would read 120 as 117.45 and 140 as 143.55). At 156 and 168
// the beat falls about halfway between whole lags and its double almost on one: the beat's peak
// must not lose height for that and hand the choice to half the tempo.
TEST(TempoTest, ClickTrackGivesItsTempoBetweenWholeLags) {
  for (const double bpm : {90.0, 100.0, 120.0, 133.0, 140.0, 156.0, 160.0, 168.0}) {
    SCOPED_TRACE(testing::Message() << bpm << " BPM");
    const std::vector<float> envelope =
        onset_strength(test::click_track(bpm, 30.0, RATE, 0.25), RATE);
    for (const double window : {8.0, 12.0})
      EXPECT_NEAR(estimate_tempo(envelope, RATE, ONSET_HOP, window), bpm, 0.004 * bpm)
          << window << " s window";
  }
}

// A slow piece whose off-beats are marked more softly keeps its beat rather than doubling.
TEST(TempoTest, AccentedBeatsWinOverSofterOffBeats) {
  std::vector<float> clip = test::click_track(80.0, 30.0, RATE, 0.1);
  const std::vector<float> off_beats = test::click_track(80.0, 30.0, RATE, 0.1 + 60.0 / 160.0);
  for (std::size_t i = 0; i < clip.size(); ++i)
    clip[i] += 0.3f * off_beats[i];
  const std::vector<float> envelope = onset_strength(clip, RATE);
  EXPECT_NEAR(estimate_tempo(envelope, RATE, ONSET_HOP, 8.0), 80.0, 0.5);
}

// Whatever the balance between beats and off-beats, the two windows read the same metrical level:
// an estimate at the beat and another at its double would have a median that is neither.
TEST(TempoTest, BothWindowsAgreeOnTheMetricalLevel) {
  for (const double bpm : {68.0, 72.0, 76.0, 88.0, 104.0, 126.0, 150.0}) {
    const std::vector<float> beats = test::click_track(bpm, 30.0, RATE, 0.1);
    const std::vector<float> off_beats = test::click_track(bpm, 30.0, RATE, 0.1 + 30.0 / bpm);
    for (const double gain : {0.0, 0.3, 0.5, 0.6, 0.8, 1.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, off-beats at " << gain);
      std::vector<float> clip = beats;
      for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] += static_cast<float>(gain) * off_beats[i];
      const std::vector<float> envelope = onset_strength(clip, RATE);
      const double short_window = estimate_tempo(envelope, RATE, ONSET_HOP, 8.0);
      const double long_window = estimate_tempo(envelope, RATE, ONSET_HOP, 12.0);
      EXPECT_NEAR(short_window / long_window, 1.0, 0.04) << short_window << " vs " << long_window;
      if (gain == 0.0) {
        EXPECT_NEAR(median_bpm(short_window, long_window), bpm, 0.04 * bpm);
      }
    }
  }
}

// The reading of a clip as the analysis makes it.
int reading(const std::vector<float>& clip) {
  return tempo_reading(onset_strength(clip, RATE), RATE, ONSET_HOP);
}

// Adds a bass note (one MIDI note, with harmonics) at each of the given times in eighths of a bar
// of four, bar after bar.
void add_bass_figure(std::vector<float>& clip, double bpm, const std::vector<double>& eighths) {
  const double eighth = 30.0 / bpm;
  for (double bar = 0.0; bar < 30.0; bar += 8 * eighth)
    for (const double at : eighths)
      test::add_tone(clip, 36, bar + at * eighth, bar + at * eighth + 0.8 * eighth, 0.3, RATE);
}

// Rhythms read at the beat a musician would tap. Kick and snare taking turns mark the beat,
// however fast (a backbeat at 170 is not read at the 85 its alternation repeats at). A kick and
// bass on 3 + 3 + 2 eighths over hats repeat every bar of four beats, never every three eighths:
// the beat is the quarter note, not the dotted quarter. A half-time feel (kick on one, snare on
// three under eighth hats at 120 or 140) is a backbeat at half that tempo with hats on its
// sixteenths, and is tapped at its backbeat. A fast 3/4 of kick, snare, snare is read at its
// beat. The beat of 6/8 and 12/8 is the dotted quarter, three eighths to it; swing delays every
// second eighth.
TEST(TempoTest, DrumsAreReadAtTheBeatAMusicianTaps) {
  using test::Drum;
  struct Case {
    const char* rhythm;
    double beats_per_bar;
    std::vector<test::DrumHit> bar;
    std::vector<double> tempi;
    std::vector<double> bass;  // eighths of the bar where a bass note sounds
  };
  const auto with_hats = [](std::vector<test::DrumHit> bar, std::vector<double> at) {
    for (const double beat : at)
      bar.push_back({beat, Drum::HiHat});
    return bar;
  };
  const std::vector<double> eighths = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5};
  const std::vector<test::DrumHit> backbeat = {
      {0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Kick}, {3, Drum::Snare}};
  const Case cases[] = {
      {"four on the floor",
       4,
       with_hats({{0, Drum::Kick},
                  {1, Drum::Kick},
                  {1, Drum::Snare},
                  {2, Drum::Kick},
                  {3, Drum::Kick},
                  {3, Drum::Snare}},
                 {0.5, 1.5, 2.5, 3.5}),
       {120, 128, 136},
       {}},
      {"3 + 3 + 2 over hats",
       4,
       with_hats({{0, Drum::Kick},
                  {1.5, Drum::Kick},
                  {3, Drum::Kick},
                  {1, Drum::Snare},
                  {3, Drum::Snare}},
                 eighths),
       {128, 140, 150},
       {0, 3, 6}},
      {"backbeat", 4, with_hats(backbeat, eighths), {86, 96, 120, 150, 170}, {}},
      {"half-time",
       2,
       with_hats({{0, Drum::Kick}, {1, Drum::Snare}}, {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75}),
       {60, 70},
       {}},
      {"backbeat swing",
       4,
       with_hats(backbeat, {0, 2 / 3.0, 1, 5 / 3.0, 2, 8 / 3.0, 3, 11 / 3.0}),
       {92, 124},
       {}},
      {"3/4",
       3,
       with_hats({{0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Snare}}, {0, 0.5, 1, 1.5, 2, 2.5}),
       {96, 132, 160},
       {}},
      {"6/8",
       2,
       with_hats({{0, Drum::Kick}, {1, Drum::Snare}}, {0, 1 / 3.0, 2 / 3.0, 1, 4 / 3.0, 5 / 3.0}),
       {66, 92, 120},
       {}},
      {"12/8",
       4,
       with_hats(backbeat, {0, 1 / 3.0, 2 / 3.0, 1, 4 / 3.0, 5 / 3.0, 2, 7 / 3.0, 8 / 3.0, 3,
                            10 / 3.0, 11 / 3.0}),
       {64, 84, 110},
       {}},
  };
  for (const Case& c : cases)
    for (const double bpm : c.tempi) {
      SCOPED_TRACE(testing::Message() << c.rhythm << " at " << bpm << " BPM");
      std::vector<float> clip = test::drum_loop(bpm, c.beats_per_bar, c.bar, 30.0, RATE);
      if (!c.bass.empty()) add_bass_figure(clip, bpm, c.bass);
      EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
    }
}

// A piece without drums: sustained sounds over a noise floor (bowed strings, a choir, hiss) give
// an envelope that never falls between notes; the notes' own repetition must still set the tempo,
// not the prior's favourite or a multiple of the beat.
TEST(TempoTest, LegatoLineOverANoiseFloorKeepsItsBeat) {
  const std::vector<int> tune = {60, 62, 64, 65, 67, 65, 64, 62, 60, 55, 57, 59};
  for (const double noise : {0.05, 0.1})
    for (const double bpm : {64.0, 70.0, 80.0, 100.0, 140.0, 176.0}) {
      SCOPED_TRACE(testing::Message() << bpm << " BPM, noise at " << noise);
      std::vector<float> clip = test::legato_line(bpm, tune, 30.0, RATE);
      test::add_noise(clip, noise);
      EXPECT_NEAR(reading(clip), bpm, 0.04 * bpm);
    }
}

// Nothing that repeats as a beat does gives 0: no envelope, silence, a steady tone, white noise.
TEST(TempoTest, NoRhythmGivesZero) {
  EXPECT_EQ(estimate_tempo(std::vector<float>{}, RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(std::vector<float>(1300, 0.0f), RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(onset_strength(std::vector<float>(RATE * 10, 0.0f), RATE), RATE,
                           ONSET_HOP, 12.0),
            0.0);
  EXPECT_EQ(reading(test::sine(440.0, 30.0, 0.5, RATE)), 0);
  std::vector<float> noise(30 * RATE, 0.0f);
  test::add_noise(noise, 0.3);
  EXPECT_EQ(reading(noise), 0);
}

TEST(TempoTest, MedianOfTwoEstimatesRoundsHalfUp) {
  struct Case {
    double first, second;
    int bpm;
  };
  const Case cases[] = {{119.6, 120.4, 120}, {120.0, 121.0, 121}, {119.49, 119.49, 119},
                        {119.5, 119.5, 120}, {60.0, 180.0, 120},  {87.25, 87.24, 87}};
  for (const Case& c : cases)
    EXPECT_EQ(median_bpm(c.first, c.second), c.bpm) << c.first << ", " << c.second;
}

}  // namespace
}  // namespace tracknook
