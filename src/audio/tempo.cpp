#include "audio/tempo.h"

#include "audio/fft.h"
#include "audio/harmonic_rhythm.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tracknook {
namespace {

// The windows of the analysis's two estimates.
constexpr double SHORT_TEMPO_WINDOW_SECONDS = 8.0;
constexpr double LONG_TEMPO_WINDOW_SECONDS = 12.0;
constexpr double PRIOR_CENTRE_BPM = 120.0;
// Standard deviation of the log-normal prior: broad, so that it decides between tempo octaves
// whose peaks are about equally strong and leaves clearly stronger peaks alone.
constexpr double PRIOR_OCTAVES = 1.25;
// The same prior, narrower, for the autocorrelation of an envelope less its local mean: its peaks
// differ far more in height, and a broad prior would let the slowest repetition (the bar, or
// two) win whenever it repeats a little more faithfully than the beat.
constexpr double FLAT_PRIOR_OCTAVES = 0.5;
constexpr double MAX_TEMPO_BPM = 320.0;
constexpr double MIN_TEMPO_BPM = 30.0;
// Windows of the tempogram are taken every few frames: neighbouring windows overlap almost
// wholly, so a denser grid changes the average very little and costs proportionally more.
constexpr int TEMPOGRAM_STEP = 4;
// The window of the tempogram that decides the metrical level: longer than either window an
// estimate asks for, so that each of its windows holds several bars, yet short enough beside a
// 30 s clip that most of its windows lie over the music rather than over the padding.
constexpr double LEVEL_WINDOW_SECONDS = 16.0;
// How far (as a log ratio, about 10 %) a window's peak may lie from the decided lag and still
// count as the same metrical level; neighbouring levels lie at least a factor 1.5 apart.
constexpr double LEVEL_TOLERANCE = 0.1;
// A level slower than this is checked for a drum kit that marks every beat of the level twice
// over (kick on the beat, snare half-way); twice the level then stays within the usual range.
constexpr double DOUBLE_CHECK_BELOW_BPM = 95.0;
// How high the peak at half the lag must be, beside the level's own, to be a beat at all.
constexpr double DOUBLE_MIN_HEIGHT_RATIO = 0.7;
// The pulse half-way between the level's beats must carry at least this share of the beats'
// onset strength: a beat, not a passing subdivision.
constexpr double DOUBLE_MIN_OFFBEAT_SHARE = 0.35;
// How differently (natural log of the ratio of ratios) the low and high ends of the spectrum must
// weigh the beats against the half-way pulses: a kick drum against a snare, not one instrument
// playing even notes.
constexpr double DOUBLE_MIN_BAND_CONTRAST = 0.35;
// A slow level whose chords change every two of its beats, rather than every four, is read as a
// half-time feel: the chords keep to bars of the twice faster beat while the drums halve it. The
// changes must fall on every second beat at least this much more than on beats at large (2 when
// they fall there only; drums and chords changing at random give about 1) ...
constexpr double BARS_OF_TWO_MIN_CONCENTRATION = 1.25;
// ... the comb of four beats must find them less than this much more concentrated than the comb
// of two (about 1 for bars of two, 2 for bars of four) ...
constexpr double BARS_OF_TWO_MAX_FOUR_BEAT_RATIO = 1.15;
// ... and the comb of three less than this much (bars of three, as in 3/4, reach 1.5 and more).
constexpr double BARS_OF_THREE_MIN_RATIO = 1.2;
// The hats split each beat of the level evenly when they mark its half-way point at least this
// share as strongly as the beat: they count a beat twice as fast, as a half-time feel's hats keep
// the faster beat (0.56 and more), while a slow backbeat's hats accent its own beats (up to about
// 0.5, the snare adding to the beats) ...
constexpr double EVEN_HATS_MIN_HALF_WAY_SHARE = 0.52;
// ... and then the chords need only lean towards bars of two: the comb of four may find them up to
// this much more concentrated, as a progression that comes round every two bars of the faster
// beat makes it. A slow 4/4 with even hats reaches about 1.33 and more; with hats that accent the
// beat, some reach 1.25, which the stricter bound keeps out.
constexpr double EVEN_HATS_MAX_FOUR_BEAT_RATIO = 1.28;
// A slow level whose chords change every four of its beats is read as a backbeat in bars of four:
// the comb of four beats must find the changes at least this much more concentrated than the comb
// of two (about 1 for bars of two, 2 for bars of four; bars of two whose progression comes round
// every two bars reach about 1.45, slow backbeats 1.5 and more).
constexpr double BARS_OF_FOUR_MIN_RATIO = 1.48;
// A figure that comes round every two beats within the bar (a line stepping to a neighbour note
// and back, an arpeggio) changes the harmony at every beat, and may hide the bar lines from the
// test above. Compared with the beat two before, each beat of it is unchanged but the two after a
// bar line: the comb of four then finds the changes at least this much more concentrated than the
// comb of two (about 1 where the chords change every two beats, 2 for bars of four). Slow
// backbeats that only this reading halves reach 1.42 and more; the fast levels it must keep, at
// most 1.34.
constexpr double BARS_OF_FOUR_TWO_APART_MIN_RATIO = 1.38;
// Producers rarely name a tempo slower than this: a slower level holds two beats. Where the hats
// are soft or absent, a half-time feel's kick and snare, two beats apart, are its strongest pulse.
constexpr double SLOWEST_NAMED_BPM = 55.0;
// A level this fast or faster is checked for strong onsets that come only every four of its
// beats; half a slower level would be slower than producers usually name a tempo.
constexpr double HALVE_CHECK_FROM_BPM = 2.0 * SLOWEST_NAMED_BPM;
// How far (a share either side of four lags) and in what steps (frames) the span over which the
// strongest onsets repeat is searched for: the level's lag can be a percent or two off, which over
// a 30 s clip would drift a comb of four lags off the hits by several frames.
constexpr double FOUR_BEATS_SEARCH = 0.02;
constexpr double FOUR_BEATS_SEARCH_STEP = 0.05;
// An envelope is flat when the strongest pulse at the chosen level stays below this multiple of
// the envelope's mean: sustained, legato sounds (strings, choir), whose swells and vibrato keep
// the spectral flux high between notes. Rhythmic envelopes reach twice their mean and more.
constexpr double FLAT_MAX_PULSE_CLARITY = 1.6;
// Half the span of the local mean taken out of a flat envelope: longer than any beat searched
// for, so the mean follows the floor and not the notes.
constexpr double LOCAL_MEAN_SECONDS = 1.0;
// Added to a band's strengths, as a share of its mean, before they are compared: a band silent at
// both places compares as even rather than dividing by zero.
constexpr double BAND_FLOOR = 1e-3;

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

// The envelope smoothed by a [1 2 1] / 4 kernel (zeros beyond its ends). A click's onset fills
// about one frame, so without it the autocorrelation peak of a period that falls between whole
// lags is much lower than one that falls on a whole lag: the heights of a beat and of its double
// would then depend on where each lands on the lag grid, and so would the choice between them.
// Spread over three frames, every peak keeps its height wherever it falls and is smooth enough
// for the parabola that places it between whole lags.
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

struct Peak {
  double lag = 0.0;  // in frames, between whole lags
  double height = 0.0;
  double score = 0.0;  // log height plus the log prior
};

// The local maxima of the mean autocorrelation over Hann windows of window_seconds, each placed
// between whole lags by a parabola through it and its neighbours, and scored with a prior of
// prior_octaves.
std::vector<Peak> tempo_peaks(const std::vector<float>& envelope, double frame_rate,
                              double window_seconds, double prior_octaves = PRIOR_OCTAVES) {
  const int window = std::max(2, static_cast<int>(window_seconds * frame_rate));
  const int max_lag = std::min(window - 1, static_cast<int>(60.0 * frame_rate / MIN_TEMPO_BPM));
  const std::vector<double> acf = mean_autocorrelation(envelope, window, max_lag);
  std::vector<Peak> peaks;
  for (int lag = 2; lag < max_lag; ++lag) {
    const double left = acf[lag - 1], centre = acf[lag], right = acf[lag + 1];
    if (!(centre > 0.0 && centre > left && centre >= right)) continue;
    const double curvature = left - 2.0 * centre + right;
    const double shift =
        curvature < 0.0 ? std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5) : 0.0;
    const double height = centre - 0.25 * (left - right) * shift;
    const double bpm = 60.0 * frame_rate / (lag + shift);
    if (bpm >= MAX_TEMPO_BPM) continue;
    const double octaves = std::log2(bpm / PRIOR_CENTRE_BPM) / prior_octaves;
    peaks.push_back({lag + shift, height, std::log(height) - 0.5 * octaves * octaves});
  }
  return peaks;
}

// The lag of the peak that the prior weighs highest; 0 without peaks. The prior only chooses
// among peaks, so that it never drags a broad peak off its top towards the prior's centre.
double best_scored_lag(const std::vector<Peak>& peaks) {
  double best_lag = 0.0;
  double best_score = -INFINITY;
  for (const Peak& peak : peaks)
    if (peak.score > best_score) {
      best_score = peak.score;
      best_lag = peak.lag;
    }
  return best_lag;
}

// The highest peak within LEVEL_TOLERANCE of lag; a height of 0 when there is none.
Peak highest_near(const std::vector<Peak>& peaks, double lag) {
  Peak highest;
  for (const Peak& peak : peaks)
    if (std::abs(std::log(peak.lag / lag)) <= LEVEL_TOLERANCE && peak.height > highest.height)
      highest = peak;
  return highest;
}

// The mean of the envelope at the frames nearest phase, phase + period, phase + 2 period, ...
double comb_mean(const std::vector<float>& envelope, double period, double phase) {
  const double last = static_cast<double>(envelope.size()) - 0.5;
  double sum = 0.0;
  int count = 0;
  for (double position = phase; position < last; position += period) {
    sum += envelope[static_cast<std::size_t>(std::lround(position))];
    ++count;
  }
  return count > 0 ? sum / count : 0.0;
}

// The phase (a whole frame) at which the comb of period lands on the strongest onsets, and the
// envelope's mean there.
struct Pulse {
  double phase = 0.0;
  double strength = 0.0;
};

Pulse strongest_pulse(const std::vector<float>& envelope, double period) {
  Pulse strongest;
  for (int p = 0; p < period; ++p) {
    const double mean = comb_mean(envelope, period, p);
    if (mean > strongest.strength) strongest = {static_cast<double>(p), mean};
  }
  return strongest;
}

// How the onsets on the lag's beats (its strongest pulse) weigh against those half-way between
// them: the envelope's share half-way, and for the low and high ends of the spectrum the natural
// log of on the beats over half-way (above 0 where a band marks the beats more).
struct BeatAgainstHalfWay {
  Pulse beats;
  double half_way_share = 0.0;
  double low = 0.0;
  double high = 0.0;
};

std::optional<BeatAgainstHalfWay> beat_against_half_way(const std::vector<float>& envelope,
                                                        const std::vector<float>& low,
                                                        const std::vector<float>& high,
                                                        double lag) {
  if (low.size() != envelope.size() || high.size() != envelope.size()) return std::nullopt;
  const Pulse beats = strongest_pulse(envelope, lag);
  if (!(beats.strength > 0.0)) return std::nullopt;
  const double half_way = std::fmod(beats.phase + lag / 2.0, lag);
  const auto ratio = [&](const std::vector<float>& band) {
    const double floor = BAND_FLOOR * comb_mean(band, 1.0, 0.0) + 1e-12;
    return std::log((comb_mean(band, lag, beats.phase) + floor) /
                    (comb_mean(band, lag, half_way) + floor));
  };
  return BeatAgainstHalfWay{beats, comb_mean(envelope, lag, half_way) / beats.strength, ratio(low),
                            ratio(high)};
}

// Whether the drums mark beats at half the lag: the onsets half-way between the lag's beats are
// nearly as strong as those on them, and the low and high ends of the spectrum take turns (a kick
// on the beat, a snare half-way, or the other way round). Even notes of one instrument, with no
// such turns, leave the choice to the prior.
bool drums_mark_half_lag(const std::vector<float>& envelope, const std::vector<float>& low,
                         const std::vector<float>& high, double lag) {
  const auto weights = beat_against_half_way(envelope, low, high, lag);
  return weights && weights->half_way_share > DOUBLE_MIN_OFFBEAT_SHARE &&
         std::abs(weights->low - weights->high) > DOUBLE_MIN_BAND_CONTRAST;
}

// Whether the pulse at half the lag falls in bars of three: a comb three of its beats long finds
// stronger onsets (the downbeats) than one of two. Two beats are then no level of the music at
// all, only a span the beats repeat over, as in a fast 3/4 read at two of its beats.
bool half_lag_groups_in_threes(const std::vector<float>& envelope, double lag) {
  return strongest_pulse(envelope, 1.5 * lag).strength > strongest_pulse(envelope, lag).strength;
}

// Whether the chords change every two beats of the level, as a half-time feel at T sounds when
// read at T/2: its chords keep to the bars of T. Where the beat divides in three (6/8 at its
// dotted quarter, two beats to the bar), or the chords change in threes (3/4), a bar of two beats
// is no sign of a faster beat, and the level stays. How the beat divides is read from the high
// band where there is one: hats and cymbals mark it there, while sustained strings or pads fill
// the whole spectrum's envelope between the beats and can drown them. Where it splits the beat
// evenly in two, the harmony may lean less clearly towards bars of two beats. Where kick and snare
// take turns on the level's beats, a slow backbeat with two chords to the bar sounds to drums and
// chords alike as a half-time feel does; only the hats tell them apart, so they must be even.
bool chords_change_every_two_beats(const std::vector<float>& envelope,
                                   const std::vector<float>& low, const std::vector<float>& high,
                                   const Chromagram& chroma, double chroma_frames_per_frame,
                                   double lag) {
  if (chroma.frames == 0) return false;
  const Pulse beats = strongest_pulse(envelope, lag);
  if (!(beats.strength > 0.0)) return false;
  const std::vector<float>& division = high.size() == envelope.size() ? high : envelope;
  // Hats are brief: their onsets fill a frame or two of the envelope, and a comb placed by the
  // whole envelope's pulse, or a fraction of a beat on from it, may land a frame beside them. Each
  // position is read at the strongest of its frame and the frames either side.
  const auto onsets_at = [&](double fraction) {
    double strongest = 0.0;
    for (const int offset : {-1, 0, 1})
      strongest = std::max(
          strongest,
          comb_mean(division, lag, std::fmod(beats.phase + fraction * lag + offset + lag, lag)));
    return strongest;
  };
  const double half_way = onsets_at(0.5);
  if (onsets_at(1.0 / 3.0) + onsets_at(2.0 / 3.0) >= 2.0 * half_way) return false;
  const bool even_hats = half_way >= EVEN_HATS_MIN_HALF_WAY_SHARE * onsets_at(0.0);
  if (!even_hats && drums_mark_half_lag(envelope, low, high, 2.0 * lag)) return false;
  const double max_four_beat_ratio =
      even_hats ? EVEN_HATS_MAX_FOUR_BEAT_RATIO : BARS_OF_TWO_MAX_FOUR_BEAT_RATIO;
  const std::vector<double> changes =
      chord_changes(chroma, beats.phase * chroma_frames_per_frame, lag * chroma_frames_per_frame);
  const double two = change_concentration(changes, 2);
  return two >= BARS_OF_TWO_MIN_CONCENTRATION &&
         change_concentration(changes, 4) < max_four_beat_ratio * two &&
         change_concentration(changes, 3) < BARS_OF_THREE_MIN_RATIO * two;
}

// Whether the level is a backbeat in bars of four: kick and snare take turns on its beats, and its
// chords change every four of its beats rather than every two. Read at twice its tempo, the drums
// are a half-time feel, kick on one and snare on three; the chords, changing every two of its
// bars, tell the slow backbeat, as chords changing every bar tell the half-time feel
// (chords_change_every_two_beats), whether read from each beat to the next or to the beat two
// after it. Hats half-way between its beats may be as loud as the kit on them, but neither end of
// the spectrum may be stronger there by the contrast of a kick against a snare: in a two-step, a
// snare or a kick falls half-way.
bool backbeat_in_bars_of_four(const std::vector<float>& envelope, const std::vector<float>& low,
                              const std::vector<float>& high, const Chromagram& chroma,
                              double chroma_frames_per_frame, double lag) {
  if (chroma.frames == 0 || !drums_mark_half_lag(envelope, low, high, 2.0 * lag)) return false;
  const auto weights = beat_against_half_way(envelope, low, high, lag);
  if (!weights || std::min(weights->low, weights->high) < -DOUBLE_MIN_BAND_CONTRAST) return false;
  const auto in_bars_of_four = [&](int apart, double min_ratio) {
    const std::vector<double> changes =
        chord_changes(chroma, weights->beats.phase * chroma_frames_per_frame,
                      lag * chroma_frames_per_frame, apart);
    return change_concentration(changes, 4) >= min_ratio * change_concentration(changes, 2);
  };
  return in_bars_of_four(1, BARS_OF_FOUR_MIN_RATIO) ||
         in_bars_of_four(2, BARS_OF_FOUR_TWO_APART_MIN_RATIO);
}

// Whether the level's strong onsets come only every four of its beats, with onsets no stronger
// than a passing subdivision's (DOUBLE_MIN_OFFBEAT_SHARE) half-way between them: kick and snare
// four beats apart under hats on every beat, as a half-time feel at T sounds when read at 2T. In
// the usual drum patterns of the level itself, a kick or a snare falls two beats after the
// strongest hit (rock and pop, a half-time feel at the level, four on the floor); without one,
// the level is a subdivision and half of it the beat.
bool strong_onsets_only_every_four_beats(const std::vector<float>& envelope, double lag) {
  double span = 4.0 * lag;
  Pulse strongest;
  for (double period = 4.0 * lag * (1.0 - FOUR_BEATS_SEARCH);
       period <= 4.0 * lag * (1.0 + FOUR_BEATS_SEARCH); period += FOUR_BEATS_SEARCH_STEP) {
    const Pulse pulse = strongest_pulse(envelope, period);
    if (pulse.strength > strongest.strength) {
      strongest = pulse;
      span = period;
    }
  }
  if (!(strongest.strength > 0.0)) return false;
  const double half_way = std::fmod(strongest.phase + span / 2.0, span);
  return comb_mean(envelope, span, half_way) <= DOUBLE_MIN_OFFBEAT_SHARE * strongest.strength;
}

// Whether the envelope is flat at the level's lag: the comb finds onsets there barely stronger than
// the envelope's mean.
bool flat_at(const std::vector<float>& envelope, double lag) {
  const double mean = comb_mean(envelope, 1.0, 0.0);
  return strongest_pulse(envelope, lag).strength < FLAT_MAX_PULSE_CLARITY * mean;
}

// The envelope less its mean over LOCAL_MEAN_SECONDS either side (fewer at the ends), negative
// values kept: of a flat envelope, only the notes' onsets remain, and its autocorrelation peaks
// where they repeat instead of lying nearly level at every lag.
std::vector<float> less_local_mean(const std::vector<float>& envelope, double frame_rate) {
  const int n = static_cast<int>(envelope.size());
  const int reach = static_cast<int>(std::lround(LOCAL_MEAN_SECONDS * frame_rate));
  std::vector<double> sums(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 0; i < n; ++i)
    sums[i + 1] = sums[i] + envelope[i];
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    const int from = std::max(0, i - reach), to = std::min(n, i + reach + 1);
    out[i] = envelope[i] - static_cast<float>((sums[to] - sums[from]) / (to - from));
  }
  return out;
}

// A metrical level: the lag of an autocorrelation peak and the beats it holds. A level of two beats
// is placed by its own peak and halved, not by the peak nearest half its lag: where the faster
// pulse is weak or absent (a half-time feel, legato notes), that nearest peak may be another
// pulse a few percent away. Likewise a level of half a beat is placed by its own peak and
// doubled: a half-time feel read at twice its tempo may have no peak at all at the beat's lag.
struct Level {
  double lag = 0.0;    // 0 without rhythm
  double beats = 1.0;  // 1, 2, or 0.5
  double beat_lag() const { return lag / beats; }
};

// The metrical level, from the peaks of the fixed window: the best scored one, holding two beats
// when it is slower than a tempo is named, or slow and turns out to hold a beat twice as fast,
// marked by the drums or grouped in threes.
Level choose_level(const std::vector<Peak>& peaks, const std::vector<float>& spread,
                   const std::vector<float>& low, const std::vector<float>& high,
                   double frame_rate) {
  const double lag = best_scored_lag(peaks);
  if (!(lag > 0.0)) return {lag, 1.0};
  const double bpm = 60.0 * frame_rate / lag;
  if (bpm >= DOUBLE_CHECK_BELOW_BPM) return {lag, 1.0};
  if (bpm < SLOWEST_NAMED_BPM) return {lag, 2.0};
  const Peak level = highest_near(peaks, lag);
  const Peak twice = highest_near(peaks, lag / 2.0);
  if (!(twice.height > 0.0) || twice.height < DOUBLE_MIN_HEIGHT_RATIO * level.height)
    return {lag, 1.0};
  return drums_mark_half_lag(spread, low, high, lag) || half_lag_groups_in_threes(spread, lag)
             ? Level{lag, 2.0}
             : Level{lag, 1.0};
}

// Several estimates from one onset analysis: the metrical level (beat, its half or its double) is
// chosen once, from one fixed window whatever window an estimate asks for, so that estimates with
// different windows never land an octave apart; each window then places the tempo within it.
// A flat envelope's nearly level autocorrelation would leave the level to the prior alone, so
// for it both steps read the envelope less its local mean.
class TempoEstimator {
 public:
  // chroma, the chromagram of the same signal at CHROMA_HOP, may be empty.
  TempoEstimator(const OnsetBands& onsets, const Chromagram& chroma, int rate, int hop);
  // As estimate_tempo gives it for this window.
  double estimate(double window_seconds) const;

 private:
  double frame_rate_;
  std::vector<float> spread_;  // the envelope, smoothed
  std::vector<float> rhythm_;  // what the autocorrelation reads: spread_, or less its local mean
  Level level_;
};

TempoEstimator::TempoEstimator(const OnsetBands& onsets, const Chromagram& chroma, int rate,
                               int hop)
    : frame_rate_(static_cast<double>(rate) / hop), spread_(smoothed(onsets.envelope)) {
  rhythm_ = spread_;
  if (spread_.empty()) return;
  const std::vector<float> low = smoothed(onsets.low), high = smoothed(onsets.high);
  std::vector<Peak> peaks = tempo_peaks(spread_, frame_rate_, LEVEL_WINDOW_SECONDS);
  level_ = choose_level(peaks, spread_, low, high, frame_rate_);
  if (level_.lag > 0.0 && flat_at(spread_, level_.beat_lag())) {
    rhythm_ = less_local_mean(spread_, frame_rate_);
    peaks = tempo_peaks(rhythm_, frame_rate_, LEVEL_WINDOW_SECONDS, FLAT_PRIOR_OCTAVES);
    level_ = choose_level(peaks, spread_, low, high, frame_rate_);
  }
  if (!(level_.lag > 0.0) || level_.beats != 1.0) return;
  const double bpm = 60.0 * frame_rate_ / level_.lag;
  const double chroma_frames_per_frame = static_cast<double>(hop) / CHROMA_HOP;
  const auto chords_change_every_two = [&](double lag) {
    return chords_change_every_two_beats(spread_, low, high, chroma, chroma_frames_per_frame, lag);
  };
  // A fast level is halved where its strong hits come only every four beats, or where it is a
  // slow backbeat in bars of four read at its eighths; never where the chords would then change
  // every two beats of its half: that is the sign of a half-time feel read at its own, faster
  // tempo (a lone kick on one under eighth hats, a chord to each bar of the fast level).
  if (bpm < DOUBLE_CHECK_BELOW_BPM && chords_change_every_two(level_.lag))
    level_.beats = 2.0;
  else if (bpm >= HALVE_CHECK_FROM_BPM && !chords_change_every_two(2.0 * level_.lag) &&
           (strong_onsets_only_every_four_beats(spread_, level_.lag) ||
            backbeat_in_bars_of_four(spread_, low, high, chroma, chroma_frames_per_frame,
                                     2.0 * level_.lag)))
    level_.beats = 0.5;
}

// The window places the tempo within the chosen level: its highest peak near the level's lag, over
// the beats the level holds, or its own best peak when it has none there.
double TempoEstimator::estimate(double window_seconds) const {
  if (spread_.empty()) return 0.0;
  const std::vector<Peak> peaks = tempo_peaks(rhythm_, frame_rate_, window_seconds);
  double lag = level_.lag > 0.0 ? highest_near(peaks, level_.lag).lag / level_.beats : 0.0;
  if (lag == 0.0) lag = best_scored_lag(peaks);
  return lag > 0.0 ? 60.0 * frame_rate_ / lag : 0.0;
}

}  // namespace

double estimate_tempo(const OnsetBands& onsets, int rate, int hop, double window_seconds) {
  return TempoEstimator(onsets, Chromagram{}, rate, hop).estimate(window_seconds);
}

double estimate_tempo(const std::vector<float>& envelope, int rate, int hop,
                      double window_seconds) {
  return estimate_tempo(OnsetBands{envelope, {}, {}}, rate, hop, window_seconds);
}

int tempo_reading(const OnsetBands& onsets, const Chromagram& chroma, int rate, int hop) {
  const TempoEstimator tempo(onsets, chroma, rate, hop);
  return median_bpm(tempo.estimate(SHORT_TEMPO_WINDOW_SECONDS),
                    tempo.estimate(LONG_TEMPO_WINDOW_SECONDS));
}

int median_bpm(double first, double second) {
  return static_cast<int>(std::floor((first + second) / 2.0 + 0.5));
}

}  // namespace tracknook
