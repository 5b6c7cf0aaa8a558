// Musical key from 12 pitch-class sums, by correlation with the Krumhansl–Kessler key profiles.
#pragma once

#include <QString>

#include <array>

namespace tracknook {

inline constexpr std::array<const char*, 12> KEY_NAMES = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                          "Gb", "G",  "Ab", "A",  "Bb", "B"};
inline constexpr std::array<double, 12> MAJOR_PROFILE = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                         2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr std::array<double, 12> MINOR_PROFILE = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                         2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Pearson correlation coefficient; NaN when either side is constant.
double pearson(const std::array<double, 12>& x, const std::array<double, 12>& y);

// Correlations of the sums with the major and minor profile rotated to each tonic (index i has
// its tonic on pitch class i).
struct KeyCorrelations {
  std::array<double, 12> major{};
  std::array<double, 12> minor{};
};
KeyCorrelations key_correlations(const std::array<double, 12>& sums);

// The key text the correlations choose (see estimate_key).
QString key_from_correlations(const KeyCorrelations& correlations);

// "<name> Maj" when the best major correlation is strictly greater than the best minor one,
// otherwise "<name> Min"; the first (lowest) pitch class wins ties and NaN never wins, so equal
// sums (silence) give "C Min".
QString estimate_key(const std::array<double, 12>& sums);

}  // namespace tracknook
