// Doubling and halving a BPM text, with the values that must stay unchanged.
#include <gtest/gtest.h>

#include "ui/main_window/bpm_correction.h"

namespace tracknook::test {
namespace {

// Each case traces one text through both directions: "120.6" doubles to 241.2 and is cut to "241",
// halves to 60.3 and gives "60"; "125" halves to 62.5, which goes to the even "62", while "127"
// halves to 63.5 and goes up to the even "64".
TEST(BpmCorrection, DoubleTruncatesAndHalfRoundsHalvesToEven) {
  struct Case {
    const char* bpm;
    const char* doubled;
    const char* halved;
  };
  // As these cases show, a half below one, as from "1" or "0.4", comes out as "1", while a doubled
  // "0.4" gives "0".
  const Case cases[] = {
      {"120.6", "241", "60"}, {"125", "250", "62"}, {"127", "254", "64"},  {"5", "10", "2"},
      {"1", "2", "1"},        {"0.4", "0", "1"},    {" 98 ", "196", "49"}, {"1e2", "200", "50"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doubled_bpm(c.bpm), QString(c.doubled)) << c.bpm;
    EXPECT_EQ(halved_bpm(c.bpm), QString(c.halved)) << c.bpm;
  }
}

// Each text fails as a tempo: no number, words after the number, infinities, nan, a sign, zero, or
// a value as large as 1e6 or more.
TEST(BpmCorrection, TextThatIsNoUsableTempoIsLeftAlone) {
  for (const char* bpm :
       {"-", "Err", "", "fast", "120 bpm", "inf", "-inf", "nan", "1e300", "-120", "0", "1e6"}) {
    EXPECT_EQ(doubled_bpm(bpm), std::nullopt) << bpm;
    EXPECT_EQ(halved_bpm(bpm), std::nullopt) << bpm;
  }
}

}  // namespace
}  // namespace tracknook::test
