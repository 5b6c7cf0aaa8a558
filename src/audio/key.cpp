/*
 * Estimates a musical key from twelve pitch-class sums. It correlates them with the major and
 * minor profiles rotated to each of the twelve tonics and keeps the best match. key_correlations
 * fills the 24 correlations, key_from_correlations picks the name, and estimate_key chains the
 * two.
 */
#include "audio/key.h"

#include <cmath>

namespace tracknook {
namespace {

struct Best {
  int index = 0;
  double value = NAN;
};

// The first index holding the largest value. Correlations are NaN only all together (constant
// sums); then no comparison holds and index 0 stays the first maximum.
Best first_maximum(const std::array<double, 12>& values) {
  Best best{0, values[0]};
  for (int i = 1; i < 12; ++i)
    if (values[i] > best.value) best = {i, values[i]};
  return best;
}

std::array<double, 12> rotated(const std::array<double, 12>& profile, int shift) {
  std::array<double, 12> out{};
  for (int j = 0; j < 12; ++j)
    out[j] = profile[((j - shift) % 12 + 12) % 12];
  return out;
}

}  // namespace

double pearson(const std::array<double, 12>& x, const std::array<double, 12>& y) {
  double mean_x = 0.0, mean_y = 0.0;
  for (int i = 0; i < 12; ++i)
    mean_x += x[i], mean_y += y[i];
  mean_x /= 12.0;
  mean_y /= 12.0;
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (int i = 0; i < 12; ++i) {
    const double dx = x[i] - mean_x, dy = y[i] - mean_y;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // A constant input has no spread, so the correlation is undefined and NaN is returned.
  if (sxx == 0.0 || syy == 0.0) return NAN;
  return sxy / std::sqrt(sxx * syy);
}

KeyCorrelations key_correlations(const std::array<double, 12>& sums) {
  KeyCorrelations correlations;
  for (int i = 0; i < 12; ++i) {
    correlations.major[i] = pearson(sums, rotated(MAJOR_PROFILE, i));
    correlations.minor[i] = pearson(sums, rotated(MINOR_PROFILE, i));
  }
  return correlations;
}

QString key_from_correlations(const KeyCorrelations& correlations) {
  const Best best_major = first_maximum(correlations.major);
  const Best best_minor = first_maximum(correlations.minor);
  // Major wins only when it is strictly higher. Ties and NaN values fall to the minor key.
  if (best_major.value > best_minor.value)
    return QString::fromLatin1(KEY_NAMES[best_major.index]) + QStringLiteral(" Maj");
  return QString::fromLatin1(KEY_NAMES[best_minor.index]) + QStringLiteral(" Min");
}

QString estimate_key(const std::array<double, 12>& sums) {
  return key_from_correlations(key_correlations(sums));
}

}  // namespace tracknook
