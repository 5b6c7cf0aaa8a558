#include "audio/chroma.h"

#include "audio/key.h"

#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// A note a twelfth above the bass, where the bass's third harmonic sounds, is a note of its own
// too: taking out a fixed share of the bass there left it about a tenth of the bass's weight.
TEST(ChromaTest, NoteOnALowerNotesOvertoneKeepsItsPitchClass) {
  for (const int bass : {33, 40, 45, 48}) {
    SCOPED_TRACE(testing::Message() << "MIDI note " << bass);
    std::vector<float> clip(RATE * 4, 0.0f);
    test::add_tone(clip, bass, 0.0, 4.0, 0.3, RATE);
    test::add_tone(clip, bass + 19, 0.0, 4.0, 0.3, RATE);
    const Chromagram chroma = chroma_cqt(clip, RATE);
    const auto sums = chroma_sums(chroma);
    EXPECT_EQ(loudest_pitch_class(chroma), bass % 12);
    EXPECT_GT(sums[(bass + 7) % 12], 0.2 * sums[bass % 12]);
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

double correlation_with(const std::array<double, 12>& sums, const char* key) {
  const KeyCorrelations correlations = key_correlations(sums);
  for (int i = 0; i < 12; ++i) {
    if (QString::fromLatin1(KEY_NAMES[i]) + QStringLiteral(" Min") == key)
      return correlations.minor[i];
    if (QString::fromLatin1(KEY_NAMES[i]) + QStringLiteral(" Maj") == key)
      return correlations.major[i];
  }
  return NAN;
}

// A drum kit twice as loud as the chords under it (kick and snare with pitched bodies, hi-hats
// of noise over every pitch class) leaves the chords' key in place and takes little from its
// correlation.
TEST(ChromaTest, DrumsLeaveTheKeyOfTheChords) {
  using test::Drum;
  struct Case {
    const char* key;
    std::vector<std::vector<int>> chords;  // MIDI notes, one chord per bar
  };
  const Case cases[] = {
      {"A Min", {{57, 60, 64}, {62, 65, 69}, {53, 57, 60}, {52, 56, 59}}},   // i iv VI V
      {"Gb Min", {{54, 57, 61}, {59, 62, 66}, {61, 65, 68}, {54, 57, 61}}},  // i iv V i
  };
  std::vector<test::DrumHit> bar = {
      {0, Drum::Kick}, {1, Drum::Snare}, {2, Drum::Kick}, {3, Drum::Snare}};
  for (int eighth = 0; eighth < 8; ++eighth)
    bar.push_back({eighth / 2.0, Drum::HiHat});
  const std::vector<float> drums = test::drum_loop(120.0, 4, bar, 30.0, RATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::vector<float> chords = test::chord_loop(c.chords, 30.0, 2.0, RATE);
    std::vector<float> clip = chords;
    for (std::size_t i = 0; i < clip.size(); ++i)
      clip[i] += 2.0f * drums[i];
    const auto sums = chroma_sums(chroma_cqt(clip, RATE));
    EXPECT_EQ(estimate_key(sums), c.key);
    EXPECT_GT(correlation_with(sums, c.key),
              0.85 * correlation_with(chroma_sums(chroma_cqt(chords, RATE)), c.key));
  }
}

}  // namespace
}  // namespace tracknook
