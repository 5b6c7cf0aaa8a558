#include "audio/key.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tracknook {
namespace {

std::array<double, 12> rotate(const std::array<double, 12>& profile, int tonic) {
  std::array<double, 12> out{};
  for (int j = 0; j < 12; ++j)
    out[(j + tonic) % 12] = profile[j];
  return out;
}

// Sums shaped like a key profile give that key, for all 24 keys.
TEST(KeyTest, ProfileShapedSumsGiveTheirKey) {
  for (int tonic = 0; tonic < 12; ++tonic) {
    const QString name = QString::fromLatin1(KEY_NAMES[tonic]);
    EXPECT_EQ(estimate_key(rotate(MAJOR_PROFILE, tonic)), name + " Maj");
    EXPECT_EQ(estimate_key(rotate(MINOR_PROFILE, tonic)), name + " Min");
  }
  // Scaled and shifted sums correlate the same way.
  std::array<double, 12> scaled = rotate(MINOR_PROFILE, 10);
  for (double& v : scaled)
    v = 40.0 * v + 7.0;
  EXPECT_EQ(estimate_key(scaled), "Bb Min");
}

TEST(KeyTest, EqualSumsGiveCMinor) {
  EXPECT_EQ(estimate_key({}), "C Min");
  std::array<double, 12> flat;
  flat.fill(3.5);
  EXPECT_EQ(estimate_key(flat), "C Min");
  EXPECT_TRUE(std::isnan(key_correlations(flat).major[4]));
}

TEST(KeyTest, TiesGoToMinorAndToTheLowestPitchClass) {
  KeyCorrelations c;
  c.major.fill(0.1);
  c.minor.fill(0.1);
  c.major[7] = 0.8;
  c.minor[4] = 0.8;
  EXPECT_EQ(key_from_correlations(c), "E Min");  // equal best: minor
  c.minor[4] = 0.79;
  EXPECT_EQ(key_from_correlations(c), "G Maj");  // major strictly greater
  c.major[2] = 0.8;
  EXPECT_EQ(key_from_correlations(c), "D Maj");  // first index holding the maximum
}

TEST(KeyTest, PearsonMatchesHandValues) {
  std::array<double, 12> x{}, y{}, z{};
  for (int i = 0; i < 12; ++i) {
    x[i] = i;
    y[i] = 3.0 * i + 1.0;
    z[i] = -i;
  }
  EXPECT_NEAR(pearson(x, y), 1.0, 1e-12);
  EXPECT_NEAR(pearson(x, z), -1.0, 1e-12);
  EXPECT_NEAR(pearson(MAJOR_PROFILE, MINOR_PROFILE), 0.51213, 1e-5);
}

}  // namespace
}  // namespace tracknook
