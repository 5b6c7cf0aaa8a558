#include "audio/onset.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tracknook {
namespace {

constexpr int RATE = 22050;

TEST(OnsetTest, OneValuePerHopPeakingAtClicks) {
  const std::vector<float> clip = test::click_track(60.0, 10.0, RATE, 0.5);
  const std::vector<float> envelope = onset_strength(clip, RATE);
  ASSERT_EQ(envelope.size(), 1 + clip.size() / ONSET_HOP);
  // The strongest rise is at the frame of a click (clicks at 0.5 s, 1.5 s, ...).
  const auto peak = std::max_element(envelope.begin(), envelope.end()) - envelope.begin();
  const double seconds = static_cast<double>(peak) * ONSET_HOP / RATE;
  EXPECT_NEAR(seconds - std::floor(seconds), 0.5, 0.05);
  EXPECT_TRUE(onset_strength({}, RATE).empty());
}

// The envelope ignores the level: the same clip 30 dB quieter gives the same envelope.
TEST(OnsetTest, LevelDoesNotChangeTheEnvelope) {
  std::vector<float> clip = test::click_track(100.0, 8.0, RATE);
  test::add_tone(clip, 60, 0.0, 8.0, 0.1, RATE);
  std::vector<float> quiet = clip;
  for (float& v : quiet)
    v *= 0.0316f;
  const std::vector<float> loud_envelope = onset_strength(clip, RATE);
  const std::vector<float> quiet_envelope = onset_strength(quiet, RATE);
  ASSERT_EQ(loud_envelope.size(), quiet_envelope.size());
  for (std::size_t i = 0; i < loud_envelope.size(); ++i)
    EXPECT_NEAR(quiet_envelope[i], loud_envelope[i], 1e-3f * (1.0f + loud_envelope[i]));
  const std::vector<float> silent = onset_strength(std::vector<float>(RATE, 0.0f), RATE);
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

// The two ends of the spectrum tell a kick from a hi-hat: each rises at its own drum and hardly
// at the other, frame by frame with the whole envelope.
TEST(OnsetTest, BandsTellKickFromHiHat) {
  std::vector<float> clip(3 * RATE, 0.0f);
  test::add_drum(clip, test::Drum::Kick, 1.0, RATE);
  test::add_drum(clip, test::Drum::HiHat, 2.0, RATE);
  const OnsetBands bands = onset_strength_bands(clip, RATE);
  ASSERT_EQ(bands.low.size(), bands.envelope.size());
  ASSERT_EQ(bands.high.size(), bands.envelope.size());
  EXPECT_EQ(bands.envelope, onset_strength(clip, RATE));
  const auto peak_near = [](const std::vector<float>& band, double seconds) {
    const auto centre = static_cast<std::ptrdiff_t>(seconds * RATE / ONSET_HOP);
    return *std::max_element(band.begin() + centre - 2, band.begin() + centre + 3);
  };
  EXPECT_GT(peak_near(bands.low, 1.0), 20.0f * peak_near(bands.low, 2.0));
  EXPECT_GT(peak_near(bands.high, 2.0), 20.0f * peak_near(bands.high, 1.0));

  const OnsetBands silent = onset_strength_bands(std::vector<float>(RATE, 0.0f), RATE);
  for (const std::vector<float>* band : {&silent.envelope, &silent.low, &silent.high})
    EXPECT_TRUE(std::all_of(band->begin(), band->end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace tracknook
