// Doubling and halving a BPM text, with the values that must stay unchanged.
#include <gtest/gtest.h>

#include "core/bpm_correction.h"

namespace tracknook::test {
namespace {

// Doubling drops the fraction (120.6 gives 241.2, written 241). Halving rounds ties to even (125
// gives 62, 127 gives 64). Halving 1 and 0.4 comes out as 1. Surrounding spaces and exponent
// notation are read as numbers.
TEST(BpmCorrection, DoubleTruncatesAndHalfRoundsHalvesToEven) {
  struct Case {
    const char* bpm;
    const char* doubled;
    const char* halved;
  };
  const Case cases[] = {
      {"120.6", "241", "60"}, {"125", "250", "62"}, {"127", "254", "64"},  {"5", "10", "2"},
      {"1", "2", "1"},        {"0.4", "0", "1"},    {" 98 ", "196", "49"}, {"1e2", "200", "50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doubled_bpm(c.bpm), QString(c.doubled)) << c.bpm;
    EXPECT_EQ(halved_bpm(c.bpm), QString(c.halved)) << c.bpm;
  }
}

// Ties go to the even neighbour: 93 times 3/2 is 139.5, giving 140, and 3 gives 4.5, giving 4. Two
// thirds of 140 is 93.33, giving 93, and two thirds of 1 or 0.5 comes out as 1.
TEST(BpmCorrection, ThreeHalvesAndTwoThirdsRoundHalvesToEven) {
  struct Case {
    const char* bpm;
    const char* three_halves;
    const char* two_thirds;
  };
  // 93 read for a 140 groove (a 3+3+2 figure taken for the beat) comes back as 140.
  const Case cases[] = {
      {"93", "140", "62"}, {"140", "210", "93"}, {"93.3", "140", "62"},
      {"1", "2", "1"},     {"3", "4", "2"},      {"0.5", "1", "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(three_halves_bpm(c.bpm), QString(c.three_halves)) << c.bpm;
    EXPECT_EQ(two_thirds_bpm(c.bpm), QString(c.two_thirds)) << c.bpm;
  }
}

// Signs, unit text, infinities, NaN, zero, negatives, 1e6 and 1e300 all give no result from each
// of the four corrections.
TEST(BpmCorrection, TextThatIsNoUsableTempoIsLeftAlone) {
  for (const char* bpm :
       {"-", "Err", "", "fast", "120 bpm", "inf", "-inf", "nan", "1e300", "-120", "0", "1e6"}) {
    EXPECT_EQ(doubled_bpm(bpm), std::nullopt) << bpm;
    EXPECT_EQ(halved_bpm(bpm), std::nullopt) << bpm;
    EXPECT_EQ(three_halves_bpm(bpm), std::nullopt) << bpm;
    EXPECT_EQ(two_thirds_bpm(bpm), std::nullopt) << bpm;
  }
}

}  // namespace
}  // namespace tracknook::test
