#include "audio/chroma.h"

#include "audio/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

namespace tracknook {
namespace {

constexpr double LOWEST_C_HZ = 32.703195662574829;  // C1
constexpr int OCTAVES = 6;  // C1 to B6: fundamentals of nearly all tonal material
constexpr int SEMITONES = 12 * OCTAVES;
constexpr int BINS_PER_SEMITONE = 3;
constexpr int BINS_PER_OCTAVE = 12 * BINS_PER_SEMITONE;
// The third and fifth harmonics of a note sound 19 and 28 semitones above it (a twelfth and two
// octaves plus a major third): they pull a plain chromagram towards the dominant and the major
// mode. Each semitone loses these fractions of the magnitudes found that far below it.
constexpr int THIRD_HARMONIC_SEMITONES = 19;
constexpr int FIFTH_HARMONIC_SEMITONES = 28;
constexpr float THIRD_HARMONIC_WEIGHT = 0.9f;
constexpr float FIFTH_HARMONIC_WEIGHT = 0.4f;
// Each octave is processed at the lowest power-of-two fraction of the rate that keeps its top
// bin below this fraction of the octave's rate, so every octave uses short kernels.
constexpr double MAX_BIN_FRACTION = 0.4;
// Spectral kernel weights below this fraction of a kernel's peak are dropped.
constexpr double KERNEL_THRESHOLD = 0.005;
// A second reading of each frame explains its semitone energies as notes, each with harmonics of
// geometrically falling energy at the partials' semitone offsets (1st to 6th harmonic): a
// non-negative least-squares fit by multiplicative updates that start from the energies themselves
// and stop after a fixed number of steps (a bounded cost, and a fit that stays near what sounded).
// Where the fixed subtraction above takes a share of a lower note out of whatever sounds on its
// overtones, the fit leaves a note there what the lower note does not explain. Its pitch classes
// take NOTE_FIT_SHARE of each frame's chroma.
constexpr std::array<int, 6> PARTIAL_SEMITONES = {0, 12, 19, 24, 28, 31};
constexpr float PARTIAL_ENERGY_DECAY = 0.9f;
// The energy of each partial of PARTIAL_SEMITONES relative to the note's first.
const std::array<float, PARTIAL_SEMITONES.size()> PARTIAL_ENERGIES = [] {
  std::array<float, PARTIAL_SEMITONES.size()> energies{};
  for (std::size_t k = 0; k < energies.size(); ++k)
    energies[k] = std::pow(PARTIAL_ENERGY_DECAY, static_cast<float>(k));
  return energies;
}();
constexpr int NOTE_FIT_STEPS = 20;
constexpr float NOTE_FIT_SHARE = 0.4f;
// The fit runs on energies relative to the frame's loudest semitone, and any that falls below
// this share (amplitudes 200 dB down) counts as silence. The updates shrink unexplained notes
// step by step; left alone they reach subnormal floats, on which every operation is dozens of
// times slower, and they cannot matter beside the frame's loudest note.
constexpr float NOTE_FIT_FLOOR = 1e-20f;
// Median-filter harmonic/percussive separation: a note holds its semitone for a while, a drum hit
// spreads over many semitones for a moment. The windows of the two medians (odd).
constexpr int HARMONIC_FRAMES = 17;  // about 1.6 s at the chroma hop
constexpr int PERCUSSIVE_SEMITONES = 17;

using Complex = std::complex<float>;
const double Q = 1.0 / (std::pow(2.0, 1.0 / BINS_PER_OCTAVE) - 1.0);

struct SpectralKernel {
  int pitch_class = 0;
  int first_bin = 0;
  std::vector<Complex> weights;  // conjugated, scaled for one frame's FFT
};

struct Octave {
  int decimation = 1;
  int fft_size = 0;
  std::vector<SpectralKernel> kernels;
};

// Bin b of an octave lies b - 1 thirds of a semitone above the octave's C, so the three bins of
// each semitone are centred on it.
double bin_hz(int octave, int bin) {
  return LOWEST_C_HZ * std::pow(2.0, octave + (bin - 1.0) / BINS_PER_OCTAVE);
}

int next_power_of_two(int n) {
  int p = 1;
  while (p < n)
    p *= 2;
  return p;
}

// Sum over n = 0 .. length-1 of exp(i * beta * n), in closed form.
std::complex<double> exponential_sum(double beta, int length) {
  const double half = std::sin(beta / 2.0);
  if (std::abs(half) < 1e-12) return static_cast<double>(length);
  return std::polar(std::sin(beta * length / 2.0) / half, beta * (length - 1) / 2.0);
}

// Hann-windowed complex exponential of length Q * rate / f centred in an fft_size frame, turned
// into its spectrum (only the bins around f, where it has weight), conjugated and scaled so that
// a sinusoid of amplitude A gives a magnitude near A / 4 in every bin. The window is a sum of
// three complex exponentials, so each spectral value is a sum of three closed-form sums.
SpectralKernel make_kernel(double hz, double rate, int fft_size, int pitch_class) {
  constexpr double TWO_PI = 2.0 * std::numbers::pi;
  const int length = std::min(fft_size, static_cast<int>(std::ceil(Q * rate / hz)));
  const int start = (fft_size - length) / 2;
  const double cycles = hz / rate;
  const double centre_bin = cycles * fft_size;
  const int spread = static_cast<int>(std::ceil(4.0 * fft_size / length)) + 2;
  const int first = std::max(0, static_cast<int>(centre_bin) - spread);
  const int last = std::min(fft_size / 2, static_cast<int>(centre_bin) + spread);

  const double step = TWO_PI / length;
  const std::complex<double> shift_up = std::polar(0.25, std::numbers::pi / length);
  std::vector<std::complex<double>> spectrum(last - first + 1);
  for (int k = first; k <= last; ++k) {
    const double alpha = TWO_PI * (cycles - static_cast<double>(k) / fft_size);
    const std::complex<double> windowed =
        0.5 * exponential_sum(alpha, length) - shift_up * exponential_sum(alpha + step, length) -
        std::conj(shift_up) * exponential_sum(alpha - step, length);
    const double phase = -TWO_PI * cycles * length / 2.0 - TWO_PI * k * start / fft_size;
    spectrum[k - first] = std::polar(1.0, phase) * windowed;
  }
  double peak = 0.0;
  for (const auto& v : spectrum)
    peak = std::max(peak, std::abs(v));
  // The window sums to length / 2, and the frame's inner product gets 1 / fft_size (Parseval);
  // a real sinusoid puts half its amplitude on the positive frequency.
  const double scale = 1.0 / (length / 2.0) / fft_size * 2.0;
  SpectralKernel kernel;
  kernel.pitch_class = pitch_class;
  int lo = static_cast<int>(spectrum.size()), hi = -1;
  for (int i = 0; i < static_cast<int>(spectrum.size()); ++i) {
    if (std::abs(spectrum[i]) < KERNEL_THRESHOLD * peak) continue;
    lo = std::min(lo, i);
    hi = i;
  }
  kernel.first_bin = first + lo;
  for (int i = lo; i <= hi; ++i)
    kernel.weights.push_back(Complex(std::conj(spectrum[i]) * scale));
  return kernel;
}

std::vector<Octave> make_octaves(int rate) {
  std::vector<Octave> octaves;
  for (int o = 0; o < OCTAVES; ++o) {
    Octave octave;
    const double top_hz = bin_hz(o, BINS_PER_OCTAVE - 1);
    while (rate / (2.0 * octave.decimation) * MAX_BIN_FRACTION >= top_hz)
      octave.decimation *= 2;
    const double octave_rate = static_cast<double>(rate) / octave.decimation;
    octave.fft_size =
        next_power_of_two(static_cast<int>(std::ceil(Q * octave_rate / bin_hz(o, 0))));
    for (int b = 0; b < BINS_PER_OCTAVE; ++b) {
      const double hz = bin_hz(o, b);
      if (hz >= 0.45 * octave_rate) continue;  // above what the signal can hold
      octave.kernels.push_back(
          make_kernel(hz, octave_rate, octave.fft_size, b / BINS_PER_SEMITONE));
    }
    octaves.push_back(std::move(octave));
  }
  return octaves;
}

// The octaves for a rate, built once and then shared read-only: the kernels depend on the rate
// alone, and building them (tens of thousands of sines and cosines) took about a millisecond of
// every analysis. Analyses all run at one rate, so only the last rate's octaves are kept.
std::shared_ptr<const std::vector<Octave>> octaves_at(int rate) {
  static std::mutex mutex;
  static int built_rate = 0;
  static std::shared_ptr<const std::vector<Octave>> built;
  std::lock_guard lock(mutex);
  if (!built || built_rate != rate) {
    built = std::make_shared<const std::vector<Octave>>(make_octaves(rate));
    built_rate = rate;
  }
  return built;
}

// Half-band low-pass (Kaiser-windowed sinc): pass band to 0.18, stop band from 0.32 of the rate,
// enough for the octave bins, which all lie below 0.4 of the halved rate. Only the odd taps
// besides the centre are non-zero; HALF_BAND[i] is the tap at distance 2i + 1 from the centre.
constexpr int HALF_BAND_TAPS = 12;

std::array<float, HALF_BAND_TAPS> make_half_band() {
  constexpr double BETA = 8.0;
  const double span = 2.0 * HALF_BAND_TAPS;
  auto bessel_i0 = [](double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 30; ++k) {
      term *= (x / (2.0 * k)) * (x / (2.0 * k));
      sum += term;
    }
    return sum;
  };
  std::array<float, HALF_BAND_TAPS> taps{};
  for (int i = 0; i < HALF_BAND_TAPS; ++i) {
    const double n = 2.0 * i + 1.0;
    const double sinc = std::sin(std::numbers::pi * n / 2.0) / (std::numbers::pi * n);
    const double ratio = n / span;
    const double kaiser = bessel_i0(BETA * std::sqrt(1.0 - ratio * ratio)) / bessel_i0(BETA);
    taps[i] = static_cast<float>(sinc * kaiser);
  }
  return taps;
}

// The signal low-passed and decimated by two (zeros assumed beyond both ends). In polyphase
// form: output m is half the even sample 2m plus each tap times the pair of odd samples around it,
// so every pass below runs over contiguous arrays.
std::vector<float> halve(const std::vector<float>& x) {
  static const std::array<float, HALF_BAND_TAPS> taps = make_half_band();
  const std::size_t half = (x.size() + 1) / 2;
  // odd[HALF_BAND_TAPS + k] = x[2k + 1], with zeros around
  std::vector<float> odd(half + 2 * HALF_BAND_TAPS + 8, 0.0f);
  std::vector<float> y(half);
  for (std::size_t m = 0; m < half; ++m) {
    y[m] = 0.5f * x[2 * m];
    if (2 * m + 1 < x.size()) odd[HALF_BAND_TAPS + m] = x[2 * m + 1];
  }
  // Blocks of a fixed number of outputs, so the compiler can keep them in vector registers.
  constexpr std::size_t BLOCK = 8;
  auto accumulate = [&](std::size_t m, std::size_t count) {
    float acc[BLOCK];
    for (std::size_t j = 0; j < BLOCK; ++j)
      acc[j] = j < count ? y[m + j] : 0.0f;
    for (int i = 0; i < HALF_BAND_TAPS; ++i) {
      const float* before = odd.data() + HALF_BAND_TAPS - i - 1 + m;  // x[2m - 2i - 1]
      const float* after = odd.data() + HALF_BAND_TAPS + i + m;       // x[2m + 2i + 1]
      for (std::size_t j = 0; j < BLOCK; ++j)
        acc[j] += taps[i] * (before[j] + after[j]);
    }
    for (std::size_t j = 0; j < count; ++j)
      y[m + j] = acc[j];
  };
  std::size_t m = 0;
  for (; m + BLOCK <= half; m += BLOCK)
    accumulate(m, BLOCK);
  if (m < half) accumulate(m, half - m);
  return y;
}

// The median of every window of width (odd) values along a series of count values stride apart,
// the end values standing in for those beyond the ends, written out_stride apart. The window is
// kept sorted as it slides: the leaving value's slot is taken by shifting its neighbours towards
// it until the entering value fits.
void sliding_median(const float* series, int count, int stride, int width, float* out,
                    int out_stride, std::vector<float>& window) {
  const int half = width / 2;
  auto value = [&](int i) {
    return series[static_cast<std::size_t>(std::clamp(i, 0, count - 1)) * stride];
  };
  window.clear();
  for (int i = -half; i <= half; ++i)
    window.push_back(value(i));
  std::sort(window.begin(), window.end());
  float* w = window.data();
  for (int i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i) * out_stride] = w[half];
    const float leaving = value(i - half), entering = value(i + half + 1);
    int slot = 0;
    while (slot + 1 < width && w[slot] != leaving)
      ++slot;
    for (; slot > 0 && w[slot - 1] > entering; --slot)
      w[slot] = w[slot - 1];
    for (; slot + 1 < width && w[slot + 1] < entering; ++slot)
      w[slot] = w[slot + 1];
    w[slot] = entering;
  }
}

// Weights every semitone magnitude by H^2 / (H^2 + P^2), H being the median of its semitone over
// the frames around it and P the median of its frame over the semitones around it (a soft mask):
// sustained notes keep their magnitude, the drums' share of every pitch class drops out.
void keep_harmonic(std::vector<float>& notes, int semitones, int frames) {
  // Samples near the float range's end can overflow the transform; such values cannot be ordered.
  std::replace_if(
      notes.begin(), notes.end(), [](float v) { return !std::isfinite(v); }, 0.0f);
  std::vector<float> harmonic(notes.size()), percussive(notes.size()), window;
  for (int s = 0; s < semitones; ++s)
    sliding_median(&notes[s], frames, semitones, HARMONIC_FRAMES, &harmonic[s], semitones, window);
  for (int t = 0; t < frames; ++t) {
    const std::size_t first = static_cast<std::size_t>(t) * semitones;
    sliding_median(&notes[first], semitones, 1, PERCUSSIVE_SEMITONES, &percussive[first], 1,
                   window);
  }
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const float h2 = harmonic[i] * harmonic[i];
    const float both = h2 + percussive[i] * percussive[i];
    notes[i] = both > 0.0f ? notes[i] * h2 / both : 0.0f;
  }
}

// One frame's semitone magnitudes folded into pitch classes, each semitone less the shares of the
// magnitudes where its note would be the third or fifth harmonic of a lower one.
std::array<float, PITCH_CLASSES> subtracted_overtone_classes(const float* frame) {
  std::array<float, PITCH_CLASSES> classes{};
  for (int s = 0; s < SEMITONES; ++s) {
    float v = frame[s];
    if (s >= THIRD_HARMONIC_SEMITONES)
      v -= THIRD_HARMONIC_WEIGHT * frame[s - THIRD_HARMONIC_SEMITONES];
    if (s >= FIFTH_HARMONIC_SEMITONES)
      v -= FIFTH_HARMONIC_WEIGHT * frame[s - FIFTH_HARMONIC_SEMITONES];
    classes[s % 12] += std::max(v, 0.0f);
  }
  return classes;
}

// The pitch classes of the notes that best explain one frame's semitone magnitudes (see
// PARTIAL_SEMITONES), as amplitudes.
std::array<float, PITCH_CLASSES> fitted_note_classes(const float* frame) {
  // Every pass runs over all semitones of fixed-size arrays, so the compiler can keep it in vector
  // registers; the padding past the top holds the partials that fall above it, which are cleared
  // before they are compared, leaving them out of both sides of the fit.
  constexpr int PADDED = SEMITONES + PARTIAL_SEMITONES.back() + 1;
  const auto& energy = PARTIAL_ENERGIES;
  std::array<float, PADDED> observed{};  // energy per semitone, relative to the loudest
  std::array<float, PADDED> predicted;   // the fit's partials summed
  std::array<float, SEMITONES> notes;    // energy per note, the fit
  std::array<float, SEMITONES> explained{}, offered;
  const float loudest = *std::max_element(frame, frame + SEMITONES);
  if (!(loudest > 0.0f)) return {};
  for (int s = 0; s < SEMITONES; ++s) {
    const float relative = frame[s] / loudest;
    const float share = relative * relative;
    observed[s] = notes[s] = share >= NOTE_FIT_FLOOR ? share : 0.0f;
  }
  for (std::size_t k = 0; k < energy.size(); ++k)
    for (int n = 0; n < SEMITONES; ++n)
      explained[n] += energy[k] * observed[n + PARTIAL_SEMITONES[k]];
  for (int step = 0; step < NOTE_FIT_STEPS; ++step) {
    predicted.fill(0.0f);
    offered.fill(0.0f);
    for (std::size_t k = 0; k < energy.size(); ++k)
      for (int n = 0; n < SEMITONES; ++n)
        predicted[n + PARTIAL_SEMITONES[k]] += energy[k] * notes[n];
    std::fill(predicted.begin() + SEMITONES, predicted.end(), 0.0f);
    for (std::size_t k = 0; k < energy.size(); ++k)
      for (int n = 0; n < SEMITONES; ++n)
        offered[n] += energy[k] * predicted[n + PARTIAL_SEMITONES[k]];
    // Nothing is offered only to a note that is already 0; dividing by at least the smallest
    // normal float keeps it at 0.
    for (int n = 0; n < SEMITONES; ++n) {
      const float updated =
          notes[n] * (explained[n] / std::max(offered[n], std::numeric_limits<float>::min()));
      notes[n] = updated >= NOTE_FIT_FLOOR ? updated : 0.0f;
    }
  }
  std::array<float, PITCH_CLASSES> classes{};
  for (int n = 0; n < SEMITONES; ++n)
    classes[n % 12] += std::sqrt(notes[n]);
  return classes;
}

// Scales values so that the largest is 1; false (and unchanged) when none is above 0 or any has
// overflowed, as samples near the end of the float range can make it.
bool scale_to_largest(std::array<float, PITCH_CLASSES>& values) {
  float peak = 0.0f;
  for (const float v : values) {
    if (!std::isfinite(v)) return false;
    peak = std::max(peak, v);
  }
  if (!(peak > 0.0f)) return false;
  for (float& v : values)
    v /= peak;
  return true;
}

}  // namespace

Chromagram chroma_cqt(const std::vector<float>& signal, int rate) {
  Chromagram chroma;
  if (signal.empty() || rate <= 0) return chroma;
  const int n = static_cast<int>(signal.size());
  const int hop = CHROMA_HOP;
  chroma.frames = 1 + n / hop;
  chroma.values.assign(static_cast<std::size_t>(PITCH_CLASSES) * chroma.frames, 0.0f);

  const std::shared_ptr<const std::vector<Octave>> shared_octaves = octaves_at(rate);
  const std::vector<Octave>& octaves = *shared_octaves;
  int max_decimation = 1;
  for (const Octave& o : octaves)
    max_decimation = std::max(max_decimation, o.decimation);
  // The signal at every power-of-two fraction of the rate an octave needs, by repeated halving.
  std::vector<std::vector<float>> halved;
  for (int d = 2; d <= max_decimation; d *= 2)
    halved.push_back(halve(halved.empty() ? signal : halved.back()));

  // Magnitude per semitone (its three bins merged) and frame.
  std::vector<float> notes(static_cast<std::size_t>(SEMITONES) * chroma.frames, 0.0f);
  for (std::size_t o = 0; o < octaves.size(); ++o) {
    const Octave& octave = octaves[o];
    const std::vector<float>& x =
        octave.decimation == 1
            ? signal
            : halved[std::countr_zero(static_cast<unsigned>(octave.decimation)) - 1];
    const int length = static_cast<int>(x.size());
    RealFft fft(octave.fft_size);
    const int half = octave.fft_size / 2;
    for (int t = 0; t < chroma.frames; ++t) {
      const int centre =
          static_cast<int>(std::lround(static_cast<double>(t) * hop / octave.decimation));
      float* in = fft.input();
      const int start = centre - half;
      if (start >= 0 && start + octave.fft_size <= length) {
        std::copy_n(x.data() + start, octave.fft_size, in);
      } else {
        for (int i = 0; i < octave.fft_size; ++i) {
          const int s = start + i;
          in[i] = (s >= 0 && s < length) ? x[s] : 0.0f;
        }
      }
      fft.forward();
      const Complex* spectrum = fft.output();
      float* frame_notes = &notes[static_cast<std::size_t>(t) * SEMITONES + 12 * o];
      for (const SpectralKernel& kernel : octave.kernels) {
        // The complex products written out: the operator's rescue of products of infinities
        // costs a branch on each, and non-finite magnitudes are zeroed before any use anyway.
        const Complex* bins = spectrum + kernel.first_bin;
        float re = 0.0f, im = 0.0f;
        for (std::size_t k = 0; k < kernel.weights.size(); ++k) {
          const Complex w = kernel.weights[k];
          re += bins[k].real() * w.real() - bins[k].imag() * w.imag();
          im += bins[k].real() * w.imag() + bins[k].imag() * w.real();
        }
        frame_notes[kernel.pitch_class] += std::sqrt(re * re + im * im);
      }
    }
  }

  keep_harmonic(notes, SEMITONES, chroma.frames);

  for (int t = 0; t < chroma.frames; ++t) {
    const float* frame = &notes[static_cast<std::size_t>(t) * SEMITONES];
    std::array<float, PITCH_CLASSES> folded = subtracted_overtone_classes(frame);
    if (!scale_to_largest(folded)) continue;
    std::array<float, PITCH_CLASSES> fitted = fitted_note_classes(frame);
    const bool fit = scale_to_largest(fitted);
    for (int p = 0; p < PITCH_CLASSES; ++p)
      chroma.values[static_cast<std::size_t>(p) * chroma.frames + t] =
          fit ? (1.0f - NOTE_FIT_SHARE) * folded[p] + NOTE_FIT_SHARE * fitted[p] : folded[p];
  }
  return chroma;
}

std::array<double, PITCH_CLASSES> chroma_sums(const Chromagram& chroma) {
  std::array<double, PITCH_CLASSES> sums{};
  for (int p = 0; p < PITCH_CLASSES; ++p)
    for (int t = 0; t < chroma.frames; ++t)
      sums[p] += chroma.at(p, t);
  return sums;
}

}  // namespace tracknook
