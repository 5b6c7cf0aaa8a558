#include "audio/chroma.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tracknook {
namespace {

constexpr int RATE = 22050;

int loudest_pitch_class(const Chromagram& chroma) {
  const auto sums = chroma_sums(chroma);
  return static_cast<int>(std::max_element(sums.begin(), sums.end()) - sums.begin());
}

// Tones with harmonics across the range land on their own pitch class, not on the fifth their
// third harmonic sounds.
TEST(ChromaTest, ToneLandsOnItsPitchClass) {
  for (const int note : {36, 45, 52, 60, 67, 73, 82, 91}) {
    SCOPED_TRACE(testing::Message() << "MIDI note " << note);
    std::vector<float> clip(RATE * 4, 0.0f);
    test::add_tone(clip, note, 0.0, 4.0, 0.3, RATE);
    const Chromagram chroma = chroma_cqt(clip, RATE);
    EXPECT_EQ(loudest_pitch_class(chroma), note % 12);
  }
}

TEST(ChromaTest, FramesAreNormalisedAndSilenceStaysZero) {
  std::vector<float> clip(RATE * 6, 0.0f);
  test::add_tone(clip, 57, 0.0, 3.0, 0.5, RATE);  // A3, then 3 s of silence
  const Chromagram chroma = chroma_cqt(clip, RATE);
  ASSERT_GT(chroma.frames, 20);
  ASSERT_EQ(chroma.values.size(), static_cast<std::size_t>(PITCH_CLASSES) * chroma.frames);
  EXPECT_FLOAT_EQ(chroma.at(9, chroma.frames / 4), 1.0f);
  for (int p = 0; p < PITCH_CLASSES; ++p) {
    EXPECT_EQ(chroma.at(p, chroma.frames - 1), 0.0f);
    for (int t = 0; t < chroma.frames; ++t) {
      EXPECT_GE(chroma.at(p, t), 0.0f);
      EXPECT_LE(chroma.at(p, t), 1.0f);
    }
  }
  const auto silent = chroma_sums(chroma_cqt(std::vector<float>(RATE * 5, 0.0f), RATE));
  for (const double v : silent)
    EXPECT_EQ(v, 0.0);
  EXPECT_EQ(chroma_cqt({}, RATE).frames, 0);
}

}  // namespace
}  // namespace tracknook
