#include "audio/tempo.h"

#include "audio/fft.h"

#include <algorithm>
#include <cmath>

namespace tracknook {
namespace {

// The windows of the analysis's two estimates.
constexpr double SHORT_TEMPO_WINDOW_SECONDS = 8.0;
constexpr double LONG_TEMPO_WINDOW_SECONDS = 12.0;
// The tempo listeners prefer to tap, and how fast that preference falls off: a log-normal weight
// around the resonance of human pulse perception, between 120 and 130 BPM (van Noorden and
// Moelants 1999; Moelants 2002), as Ellis (2007) weighs his tempo period strength.
constexpr double PRIOR_CENTRE_BPM = 130.0;
constexpr double PRIOR_OCTAVES = 0.7;
// The beats searched for: slower than this a listener counts two, faster, half.
constexpr double SLOWEST_BEAT_BPM = 40.0;
constexpr double FASTEST_BEAT_BPM = 250.0;
// Windows of the tempogram are taken every few frames: neighbouring windows overlap almost
// wholly, so a denser grid changes the average very little and costs proportionally more.
constexpr int TEMPOGRAM_STEP = 4;
// How far (as a log ratio, about 10 %) a window's peak may lie from the chosen beat and still
// place it; neighbouring metrical levels lie at least a factor 1.5 apart.
constexpr double LEVEL_TOLERANCE = 0.1;
// Half the span of the local mean taken out of every envelope: longer than any beat searched
// for, so the mean follows the floor (sustained notes, swells, noise) and not the onsets.
constexpr double LOCAL_MEAN_SECONDS = 1.0;
// How far (in frames) a multiple of a beat's lag is searched for its repetition: a lag a fraction
// of a frame off drifts further off with every multiple.
constexpr int MULTIPLE_REACH = 1;
// A repetition weaker than this counts as this: no period is ever ruled out outright, and a beat
// that does not repeat at all (a negative correlation) is not scored as if it repeated backwards.
constexpr double LEAST_REPETITION = 0.01;
// A beat repeats by at least this share of the envelope's power: white noise repeats by about
// 0.04 at its best lag and a steady tone by nothing, the music we measured by 0.14 and more.
constexpr double LEAST_BEAT_REPETITION = 0.1;

int fft_size_for(int length) {
  int size = 1;
  while (size < length)
    size *= 2;
  return size;
}

// The mean over time of the normalised windowed autocorrelation, for lags 0 .. max_lag.
std::vector<double> mean_autocorrelation(const std::vector<float>& envelope, int window,
                                         int max_lag) {
  const int n = static_cast<int>(envelope.size());
  const int half = window / 2;
  // Centred windows: the envelope is extended by half a window at each end with linear ramps
  // down to zero, so edge windows do not start with a step.
  std::vector<float> padded(static_cast<std::size_t>(n) + 2 * half, 0.0f);
  std::copy(envelope.begin(), envelope.end(), padded.begin() + half);
  for (int i = 0; i < half; ++i) {
    const float ramp = static_cast<float>(i) / half;
    padded[i] = envelope.front() * ramp;
    padded[padded.size() - 1 - i] = envelope.back() * ramp;
  }
  std::vector<float> hann(window);
  hann_window(hann.data(), window);

  RealFft fft(fft_size_for(window + max_lag + 1));
  std::vector<double> sum(max_lag + 1, 0.0);
  int used = 0;
  for (int t = 0; t < n; t += TEMPOGRAM_STEP) {
    float* in = fft.input();
    for (int i = 0; i < window; ++i)
      in[i] = padded[t + i] * hann[i];
    std::fill(in + window, in + fft.size(), 0.0f);
    fft.forward();
    std::complex<float>* spectrum = fft.output();
    for (int k = 0; k < fft.bins(); ++k)
      spectrum[k] = std::norm(spectrum[k]);
    fft.inverse();
    const float* acf = fft.input();
    const float peak = acf[0];
    if (!(peak > 0.0f)) continue;
    for (int lag = 0; lag <= max_lag; ++lag)
      sum[lag] += acf[lag] / peak;
    ++used;
  }
  if (used > 0)
    for (double& v : sum)
      v /= used;
  return sum;
}

// The autocorrelation of the whole envelope for lags 0 .. max_lag, each lag's sum divided by the
// frames it spans and by the power, so that a perfect repetition gives 1 at any lag. Empty when
// the envelope has no power.
std::vector<double> whole_autocorrelation(const std::vector<float>& x, int max_lag) {
  const int n = static_cast<int>(x.size());
  max_lag = std::min(max_lag, n - 1);
  if (max_lag < 1) return {};
  RealFft fft(fft_size_for(n + max_lag + 1));
  float* in = fft.input();
  std::fill(in, in + fft.size(), 0.0f);
  std::copy(x.begin(), x.end(), in);
  fft.forward();
  std::complex<float>* spectrum = fft.output();
  for (int k = 0; k < fft.bins(); ++k)
    spectrum[k] = std::norm(spectrum[k]);
  fft.inverse();
  const float* acf = fft.input();
  if (!(acf[0] > 0.0f)) return {};
  std::vector<double> r(max_lag + 1);
  for (int lag = 0; lag <= max_lag; ++lag)
    r[lag] = acf[lag] / static_cast<double>(n - lag) / (acf[0] / n);
  return r;
}

// The envelope smoothed by a [1 2 1] / 4 kernel (zeros beyond its ends). A click's onset fills
// about one frame, so without it the autocorrelation peak of a period that falls between whole
// lags is much lower than one that falls on a whole lag. Spread over three frames, every peak
// keeps its height wherever it falls and is smooth enough for the parabola that places it
// between whole lags.
std::vector<float> smoothed(const std::vector<float>& envelope) {
  const std::size_t n = envelope.size();
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float before = i > 0 ? envelope[i - 1] : 0.0f;
    const float after = i + 1 < n ? envelope[i + 1] : 0.0f;
    out[i] = 0.25f * before + 0.5f * envelope[i] + 0.25f * after;
  }
  return out;
}

// The envelope, smoothed, less its mean over LOCAL_MEAN_SECONDS either side (fewer at the ends),
// negative values kept: only the onsets remain, and the autocorrelation peaks where they repeat,
// even where sustained sounds keep the envelope high between them.
std::vector<float> onsets_over_floor(const std::vector<float>& envelope, double frame_rate) {
  const std::vector<float> spread = smoothed(envelope);
  const int n = static_cast<int>(spread.size());
  const int reach = static_cast<int>(std::lround(LOCAL_MEAN_SECONDS * frame_rate));
  std::vector<double> sums(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 0; i < n; ++i)
    sums[i + 1] = sums[i] + spread[i];
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    const int from = std::max(0, i - reach), to = std::min(n, i + reach + 1);
    out[i] = spread[i] - static_cast<float>((sums[to] - sums[from]) / (to - from));
  }
  return out;
}

struct Peak {
  double lag = 0.0;  // in frames, between whole lags
  double height = 0.0;
};

// The local maxima of an autocorrelation between min_lag and max_lag, each placed between whole
// lags by a parabola through it and its neighbours.
std::vector<Peak> peaks_of(const std::vector<double>& acf, double min_lag, double max_lag) {
  std::vector<Peak> peaks;
  for (int lag = std::max(2, static_cast<int>(min_lag));
       lag + 1 < static_cast<int>(acf.size()) && lag <= max_lag; ++lag) {
    const double left = acf[lag - 1], centre = acf[lag], right = acf[lag + 1];
    if (!(centre > 0.0 && centre > left && centre >= right)) continue;
    const double curvature = left - 2.0 * centre + right;
    const double shift =
        curvature < 0.0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
    if (lag + shift < min_lag || lag + shift > max_lag) continue;
    peaks.push_back({lag + shift, centre - 0.25 * (left - right) * shift});
  }
  return peaks;
}

// How faithfully the envelope repeats after lag frames: the highest autocorrelation within
// MULTIPLE_REACH frames of it; 0 beyond the lags computed.
double repetition(const std::vector<double>& acf, double lag) {
  const int from = static_cast<int>(std::ceil(lag)) - MULTIPLE_REACH;
  const int to = static_cast<int>(std::floor(lag)) + MULTIPLE_REACH;
  if (from < 1 || to >= static_cast<int>(acf.size())) return 0.0;
  double best = -1.0;
  for (int i = from; i <= to; ++i)
    best = std::max(best, acf[i]);
  return best;
}

// The beat: of the envelope's periodicities (its autocorrelation's peaks), the one that repeats
// both at the beat and at the bar of four beats built on it, weighed by the tempo listeners
// prefer. The score of a beat of lag L, r being the autocorrelation, is
//   log r(L) + log r(4 L) - 0.5 (log2(bpm / PRIOR_CENTRE_BPM) / PRIOR_OCTAVES)^2:
// the evidence multiplies, so a beat must repeat at the beat and at the bar. A syncopated figure
// of 3 + 3 + 2 eighths repeats at its dotted quarter, but only the quarter note's bar of four
// repeats with it. In 6/8 four dotted quarters make two bars. In 3/4 four beats make a bar and a
// third, so a waltz's beat earns little for its bar and rests on its own repetition and the
// prior: a fast waltz can be read one per bar. 0 where no period repeats as a beat does (noise,
// a steady tone).
double choose_beat_lag(const std::vector<double>& acf, double frame_rate) {
  const double bpm_lag = 60.0 * frame_rate;  // the lag of 1 BPM, in frames
  const auto evidence = [&](double lag) {
    return std::log(std::max(repetition(acf, lag), LEAST_REPETITION));
  };
  double best_lag = 0.0, best_score = -INFINITY;
  for (const Peak& peak : peaks_of(acf, bpm_lag / FASTEST_BEAT_BPM, bpm_lag / SLOWEST_BEAT_BPM)) {
    if (repetition(acf, peak.lag) < LEAST_BEAT_REPETITION) continue;
    const double octaves = std::log2(bpm_lag / peak.lag / PRIOR_CENTRE_BPM) / PRIOR_OCTAVES;
    const double score = evidence(peak.lag) + evidence(4.0 * peak.lag) - 0.5 * octaves * octaves;
    if (score > best_score) {
      best_score = score;
      best_lag = peak.lag;
    }
  }
  return best_lag;
}

// Several estimates from one envelope: the beat is chosen once, from the whole envelope, so that
// estimates with different windows never land on different metrical levels; each window then
// places the tempo within it.
class TempoEstimator {
 public:
  TempoEstimator(const std::vector<float>& envelope, int rate, int hop);
  // As estimate_tempo gives it for this window.
  double estimate(double window_seconds) const;

 private:
  double frame_rate_;
  std::vector<float> rhythm_;  // the envelope's onsets over its floor
  double beat_lag_ = 0.0;      // 0 without rhythm
};

TempoEstimator::TempoEstimator(const std::vector<float>& envelope, int rate, int hop)
    : frame_rate_(static_cast<double>(rate) / hop),
      rhythm_(onsets_over_floor(envelope, frame_rate_)) {
  const int max_lag =
      static_cast<int>(std::ceil(4.0 * 60.0 * frame_rate_ / SLOWEST_BEAT_BPM)) + MULTIPLE_REACH + 1;
  const std::vector<double> acf = whole_autocorrelation(rhythm_, max_lag);
  if (!acf.empty()) beat_lag_ = choose_beat_lag(acf, frame_rate_);
}

// The window places the tempo within the chosen beat: its highest peak near the beat's lag, or
// the beat's own lag where it has none there.
double TempoEstimator::estimate(double window_seconds) const {
  if (!(beat_lag_ > 0.0)) return 0.0;
  const int window = std::max(2, static_cast<int>(window_seconds * frame_rate_));
  const int max_lag =
      std::min(window - 1, static_cast<int>(beat_lag_ * (1.0 + 2.0 * LEVEL_TOLERANCE)) + 1);
  const std::vector<double> acf = mean_autocorrelation(rhythm_, window, max_lag);
  Peak highest{beat_lag_, -INFINITY};
  for (const Peak& peak : peaks_of(acf, 0.0, max_lag))
    if (std::abs(std::log(peak.lag / beat_lag_)) <= LEVEL_TOLERANCE && peak.height > highest.height)
      highest = peak;
  return 60.0 * frame_rate_ / highest.lag;
}

}  // namespace

double estimate_tempo(const std::vector<float>& envelope, int rate, int hop,
                      double window_seconds) {
  return TempoEstimator(envelope, rate, hop).estimate(window_seconds);
}

int tempo_reading(const std::vector<float>& envelope, int rate, int hop) {
  const TempoEstimator tempo(envelope, rate, hop);
  return median_bpm(tempo.estimate(SHORT_TEMPO_WINDOW_SECONDS),
                    tempo.estimate(LONG_TEMPO_WINDOW_SECONDS));
}

int median_bpm(double first, double second) {
  return static_cast<int>(std::floor((first + second) / 2.0 + 0.5));
}

}  // namespace tracknook
