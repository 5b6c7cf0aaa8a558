// What a typed BPM or key becomes, and what is refused.
#include "core/value_input.h"

#include <gtest/gtest.h>

namespace tracknook {
namespace {

// Each typed text is stored as given here or refused; the cases show that spaces are trimmed, a
// comma decimal becomes a point, a trailing "BPM" and trailing zeros are dropped, and 93.333 is
// cut to two places as 93.33. Blank text and "-" store "-", and 19.9, 401, negative values,
// exponents, "nan", inner spaces and "Err" are refused.
TEST(ValueInput, TypedBpm) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"128", "128"},    {" 127.5 ", "127.5"}, {"127,5", "127.5"},
      {"128.00", "128"}, {"128 BPM", "128"},   {"", "-"},
      {"  ", "-"},       {"-", "-"},           {"20", "20"},
      {"400", "400"},    {"93.333", "93.33"},  {"fast", nullptr},
      {"19.9", nullptr}, {"401", nullptr},     {"1200", nullptr},
      {"-120", nullptr}, {"1e2", nullptr},     {"nan", nullptr},
      {"12 8", nullptr}, {"Err", nullptr},
  };
  for (const Case& c : cases) {
    const ValueInput input = parse_bpm_input(QString::fromUtf8(c.typed));
    if (c.stored) {
      EXPECT_EQ(input.value, QString(c.stored)) << c.typed;
    } else {
      // A refusal must leave no value and must also carry a non-empty error message.
      EXPECT_EQ(input.value, std::nullopt) << c.typed;
      EXPECT_FALSE(input.error.isEmpty()) << c.typed;
    }
  }
}

// Sharps are stored as their flat spelling (F# becomes Gb Min), letter case and spelled-out words
// do not matter, and a lone letter or a capital M means major. E# folds to F and Cb to B, while H,
// modes, double sharps, "8A" and a bare "minor" are refused.
TEST(ValueInput, TypedKeyIsStoredInTheAnalysersSpelling) {
  struct Case {
    const char* typed;
    const char* stored;  // null: refused
  };
  const Case cases[] = {
      {"F#m", "Gb Min"},
      {"f# minor", "Gb Min"},
      {"Gb Min", "Gb Min"},
      {"F# Min", "Gb Min"},
      {"F♯ minor", "Gb Min"},
      {"gb min", "Gb Min"},
      {"Am", "A Min"},
      {"A", "A Maj"},
      {"AM", "A Maj"},
      {"Cmaj", "C Maj"},
      {"C major", "C Maj"},
      {"Bb", "Bb Maj"},
      {"bbm", "Bb Min"},
      {"B flat major", "Bb Maj"},
      {"Bm", "B Min"},
      {"E#", "F Maj"},
      {"Cb", "B Maj"},
      {"D♭ Maj", "Db Maj"},
      {"", "-"},
      {"-", "-"},
      {"H", nullptr},
      {"F# dorian", nullptr},
      {"C##", nullptr},
      {"8A", nullptr},
      {"Err", nullptr},
      {"minor", nullptr},
  };
  for (const Case& c : cases) {
    const ValueInput input = parse_key_input(QString::fromUtf8(c.typed));
    if (c.stored) {
      EXPECT_EQ(input.value, QString(c.stored)) << c.typed;
    } else {
      EXPECT_EQ(input.value, std::nullopt) << c.typed;
      EXPECT_FALSE(input.error.isEmpty()) << c.typed;
    }
  }
  // Every accepted key is one of the 24 the completer offers.
  EXPECT_EQ(key_names().size(), 24);
  // The 24 names hold the spelling used above, with flats and "Maj" or "Min".
  EXPECT_TRUE(key_names().contains("Gb Min"));
}

}  // namespace
}  // namespace tracknook
