#include "audio/harmonic_rhythm.h"

#include <gtest/gtest.h>

#include <array>

namespace tracknook {
namespace {

// A chromagram of beats of beat_frames frames each, the chord of each beat given by the pitch
// classes it sounds (an empty chord is silence).
Chromagram beats_of(const std::vector<std::vector<int>>& chords, int beat_frames) {
  Chromagram chroma;
  chroma.frames = static_cast<int>(chords.size()) * beat_frames;
  chroma.values.assign(static_cast<std::size_t>(PITCH_CLASSES) * chroma.frames, 0.0f);
  for (std::size_t beat = 0; beat < chords.size(); ++beat)
    for (const int pitch_class : chords[beat])
      for (int f = 0; f < beat_frames; ++f)
        chroma.values[static_cast<std::size_t>(pitch_class) * chroma.frames + beat * beat_frames +
                      f] = 1.0f;
  return chroma;
}

// C, F, G and A minor triads, each held for beats_per_chord beats, over 32 beats.
std::vector<std::vector<int>> progression(int beats_per_chord) {
  const std::vector<std::vector<int>> triads = {{0, 4, 7}, {5, 9, 0}, {7, 11, 2}, {9, 0, 4}};
  std::vector<std::vector<int>> beats;
  for (int beat = 0; beat < 32; ++beat)
    beats.push_back(triads[(beat / beats_per_chord) % triads.size()]);
  return beats;
}

// Chords held for two, three or four beats concentrate their changes on one beat in that many,
// and read from a beat grid that starts mid-beat they still do.
TEST(HarmonicRhythmTest, ChangesConcentrateOnTheBarLines) {
  for (const double offset : {0.0, 2.4}) {
    SCOPED_TRACE(testing::Message() << "grid starting at frame " << offset);
    const auto concentrations = [&](int beats_per_chord) {
      const std::vector<double> changes =
          chord_changes(beats_of(progression(beats_per_chord), 8), offset, 8.0);
      return std::array<double, 3>{change_concentration(changes, 2),
                                   change_concentration(changes, 3),
                                   change_concentration(changes, 4)};
    };
    const auto two = concentrations(2), three = concentrations(3), four = concentrations(4);
    EXPECT_NEAR(two[0], 2.0, 0.3);
    EXPECT_LT(two[2], 1.15 * two[0]);  // bars of two look no more concentrated over four beats
    EXPECT_GT(three[1], 1.2 * three[0]);
    EXPECT_NEAR(four[2], 4.0, 0.6);
    EXPECT_GT(four[2], 1.5 * four[0]);
  }
}

// A line stepping from each chord's third to the fourth and back, a beat on each, changes the
// harmony at every beat; compared with the beat two before, each beat is unchanged but the two
// after a bar line, so the bars of four show again.
TEST(HarmonicRhythmTest, BeatsTwoApartPassOverAFigureOfTwoBeats) {
  const std::vector<std::vector<int>> triads = {{0, 4, 7}, {5, 9, 0}, {7, 11, 2}, {9, 0, 4}};
  std::vector<std::vector<int>> beats;
  for (int beat = 0; beat < 32; ++beat) {
    std::vector<int> chord = triads[(beat / 4) % triads.size()];
    if (beat % 2 == 1) chord[1] += chord[1] == 11 ? -11 : 1;  // the third up a step
    beats.push_back(chord);
  }
  const Chromagram chroma = beats_of(beats, 8);
  const auto four_against_two = [&](int apart) {
    const std::vector<double> changes = chord_changes(chroma, 0.0, 8.0, apart);
    return change_concentration(changes, 4) / change_concentration(changes, 2);
  };
  EXPECT_LT(four_against_two(1), 1.4);
  EXPECT_GT(four_against_two(2), 2.0);
  const std::vector<double> two_apart = chord_changes(chroma, 0.0, 8.0, 2);
  ASSERT_EQ(two_apart.size(), 30u);
  for (int beat = 0; beat < 30; ++beat)
    EXPECT_EQ(two_apart[beat] > 0.0, beat % 4 >= 2) << "beat " << beat << " to " << beat + 2;
}

TEST(HarmonicRhythmTest, NoChangesAndTooLittleToReadGiveNothing) {
  const std::vector<double> steady =
      chord_changes(beats_of(std::vector<std::vector<int>>(32, {0, 4, 7}), 8), 0.0, 8.0);
  EXPECT_EQ(steady.size(), 31u);
  EXPECT_EQ(change_concentration(steady, 2), 0.0);
  EXPECT_EQ(change_concentration(
                chord_changes(beats_of(std::vector<std::vector<int>>(32), 8), 0.0, 8.0), 2),
            0.0);
  EXPECT_TRUE(chord_changes(beats_of(progression(2), 8), 0.0, 0.5).empty());
  EXPECT_TRUE(chord_changes(Chromagram{}, 0.0, 8.0).empty());
  EXPECT_TRUE(chord_changes(beats_of(progression(2), 8), 0.0, 8.0, 0).empty());
  EXPECT_EQ(change_concentration({0.5, 0.1, 0.5}, 4), 0.0);
}

}  // namespace
}  // namespace tracknook
