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

}  // namespace
}  // namespace tracknook
