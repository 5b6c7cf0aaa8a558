#include "core/bpm_correction.h"

#include <algorithm>
#include <cmath>

namespace tracknook {

namespace {

// Far above any real tempo, and far inside what a whole number holds: the values outside are
// placeholders or typing slips, and turning them into integers would be undefined.
constexpr double MAX_BPM = 100000.0;

std::optional<double> tempo_value(const QString& bpm) {
  bool ok = false;
  const double value = bpm.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value) || value <= 0.0 || value > MAX_BPM) return std::nullopt;
  return value;
}

double round_half_even(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction > 0.5) return lower + 1.0;
  if (fraction < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

QString whole_number_text(double value) {
  return QString::number(static_cast<long long>(value));
}

}  // namespace

std::optional<QString> doubled_bpm(const QString& bpm) {
  const std::optional<double> value = tempo_value(bpm);
  if (!value) return std::nullopt;
  return whole_number_text(std::trunc(*value * 2.0));
}

std::optional<QString> halved_bpm(const QString& bpm) {
  const std::optional<double> value = tempo_value(bpm);
  if (!value) return std::nullopt;
  return whole_number_text(std::max(1.0, round_half_even(*value / 2.0)));
}

}  // namespace tracknook

namespace tracknook {

std::optional<QString> three_halves_bpm(const QString& bpm) {
  const std::optional<double> value = tempo_value(bpm);
  if (!value) return std::nullopt;
  return whole_number_text(std::max(1.0, round_half_even(*value * 3.0 / 2.0)));
}

std::optional<QString> two_thirds_bpm(const QString& bpm) {
  const std::optional<double> value = tempo_value(bpm);
  if (!value) return std::nullopt;
  return whole_number_text(std::max(1.0, round_half_even(*value * 2.0 / 3.0)));
}

}  // namespace tracknook
