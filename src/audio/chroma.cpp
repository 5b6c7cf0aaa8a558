#include "audio/chroma.h"

#include "audio/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tracknook {
namespace {

constexpr double LOWEST_C_HZ = 32.703195662574829;  // C1
constexpr int OCTAVES = 7;
constexpr int BINS_PER_SEMITONE = 3;
constexpr int BINS_PER_OCTAVE = 12 * BINS_PER_SEMITONE;
constexpr int CHROMA_HOP = 1024;
// Each octave is processed at the lowest power-of-two fraction of the rate that keeps its top
// bin below this fraction of the octave's rate, so every octave uses short kernels.
constexpr double MAX_BIN_FRACTION = 0.4;
// Spectral kernel weights below this fraction of a kernel's peak are dropped.
constexpr double KERNEL_THRESHOLD = 0.005;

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

// Hann-windowed complex exponential of length Q * rate / f centred in an fft_size frame, turned
// into its spectrum (only the bins around f, where it has weight), conjugated and scaled so that
// a sinusoid of amplitude A gives a magnitude near A / 4 in every bin.
SpectralKernel make_kernel(double hz, double rate, int fft_size, int pitch_class) {
  const int length = std::min(fft_size, static_cast<int>(std::ceil(Q * rate / hz)));
  const int start = (fft_size - length) / 2;
  const double centre_bin = hz / rate * fft_size;
  const int spread = static_cast<int>(std::ceil(4.0 * fft_size / length)) + 2;
  const int first = std::max(0, static_cast<int>(centre_bin) - spread);
  const int last = std::min(fft_size / 2, static_cast<int>(centre_bin) + spread);

  std::vector<std::complex<double>> spectrum(last - first + 1);
  for (int n = 0; n < length; ++n) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (n + 0.5) / length);
    const double position = start + n;
    const double phase = 2.0 * std::numbers::pi * hz / rate * (n - length / 2.0);
    for (int k = first; k <= last; ++k) {
      const double angle = phase - 2.0 * std::numbers::pi * k * position / fft_size;
      spectrum[k - first] += window * std::polar(1.0, angle);
    }
  }
  double peak = 0.0;
  for (const auto& v : spectrum)
    peak = std::max(peak, std::abs(v));
  // sum of the window is length / 2; the frame's inner product gets 1 / fft_size from Parseval
  const double scale = 1.0 / (length / 2.0) / fft_size * 2.0;
  SpectralKernel kernel;
  kernel.pitch_class = pitch_class;
  int lo = static_cast<int>(spectrum.size()), hi = -1;
  for (int i = 0; i < static_cast<int>(spectrum.size()); ++i)
    if (std::abs(spectrum[i]) >= KERNEL_THRESHOLD * peak) lo = std::min(lo, i), hi = i;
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

bool is_smooth(int n) {
  for (const int p : {2, 3, 5, 7})
    while (n % p == 0)
      n /= p;
  return n == 1;
}

// The signal at rate / decimation for every decimation used, by one FFT of the whole signal and
// an inverse FFT of its low band for each rate (an ideal low-pass before decimating).
class Decimator {
 public:
  Decimator(const std::vector<float>& signal, int max_decimation) {
    const int n = static_cast<int>(signal.size());
    int blocks = std::max(1, (n + max_decimation - 1) / max_decimation);
    while (!is_smooth(blocks))
      ++blocks;
    size_ = blocks * max_decimation;
    RealFft fft(size_);
    std::copy(signal.begin(), signal.end(), fft.input());
    std::fill(fft.input() + n, fft.input() + size_, 0.0f);
    fft.forward();
    spectrum_.assign(fft.output(), fft.output() + fft.bins());
    length_ = n;
  }

  std::vector<float> at(int decimation) const {
    const int size = size_ / decimation;
    RealFft fft(size);
    const int bins = fft.bins();
    std::copy(spectrum_.begin(), spectrum_.begin() + bins, fft.output());
    if (decimation > 1) fft.output()[bins - 1] = 0.0f;  // the new Nyquist bin
    fft.inverse();
    const float scale = 1.0f / size_;
    const int kept = (length_ + decimation - 1) / decimation;
    std::vector<float> out(fft.input(), fft.input() + kept);
    for (float& v : out)
      v *= scale;
    return out;
  }

 private:
  int size_ = 0;
  int length_ = 0;
  std::vector<Complex> spectrum_;
};

}  // namespace

Chromagram chroma_cqt(const std::vector<float>& signal, int rate) {
  Chromagram chroma;
  if (signal.empty() || rate <= 0) return chroma;
  const int n = static_cast<int>(signal.size());
  chroma.frames = 1 + n / CHROMA_HOP;
  chroma.values.assign(static_cast<std::size_t>(PITCH_CLASSES) * chroma.frames, 0.0f);

  const std::vector<Octave> octaves = make_octaves(rate);
  int max_decimation = 1;
  for (const Octave& o : octaves)
    max_decimation = std::max(max_decimation, o.decimation);
  const Decimator decimator(signal, max_decimation);

  std::vector<float> folded(static_cast<std::size_t>(PITCH_CLASSES) * chroma.frames, 0.0f);
  for (const Octave& octave : octaves) {
    const std::vector<float> x = decimator.at(octave.decimation);
    const int length = static_cast<int>(x.size());
    RealFft fft(octave.fft_size);
    const int half = octave.fft_size / 2;
    for (int t = 0; t < chroma.frames; ++t) {
      const int centre =
          static_cast<int>(std::lround(static_cast<double>(t) * CHROMA_HOP / octave.decimation));
      float* in = fft.input();
      for (int i = 0; i < octave.fft_size; ++i) {
        const int s = centre - half + i;
        in[i] = (s >= 0 && s < length) ? x[s] : 0.0f;
      }
      fft.forward();
      const Complex* spectrum = fft.output();
      for (const SpectralKernel& kernel : octave.kernels) {
        Complex sum = 0.0f;
        for (std::size_t k = 0; k < kernel.weights.size(); ++k)
          sum += spectrum[kernel.first_bin + k] * kernel.weights[k];
        folded[static_cast<std::size_t>(kernel.pitch_class) * chroma.frames + t] += std::abs(sum);
      }
    }
  }

  for (int t = 0; t < chroma.frames; ++t) {
    float peak = 0.0f;
    for (int p = 0; p < PITCH_CLASSES; ++p)
      peak = std::max(peak, folded[static_cast<std::size_t>(p) * chroma.frames + t]);
    if (!(peak > 0.0f)) continue;
    for (int p = 0; p < PITCH_CLASSES; ++p) {
      const std::size_t i = static_cast<std::size_t>(p) * chroma.frames + t;
      chroma.values[i] = folded[i] / peak;
    }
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
