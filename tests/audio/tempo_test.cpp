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
      const double reading = median_bpm(short_window, long_window);
      if (gain <= 0.3) {
        EXPECT_NEAR(reading, bpm, 0.04 * bpm);
      }
    }
  }
}

TEST(TempoTest, NoRhythmGivesZero) {
  EXPECT_EQ(estimate_tempo({}, RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(std::vector<float>(1300, 0.0f), RATE, ONSET_HOP, 8.0), 0.0);
  EXPECT_EQ(estimate_tempo(onset_strength(std::vector<float>(RATE * 10, 0.0f), RATE), RATE,
                           ONSET_HOP, 12.0),
            0.0);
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
