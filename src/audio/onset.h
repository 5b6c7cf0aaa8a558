// Onset strength: how much new energy each analysis frame brings, from a log-compressed mel
// spectrogram.
#pragma once

#include <vector>

namespace tracknook {

inline constexpr int ONSET_FFT_SIZE = 2048;
inline constexpr int ONSET_HOP = 512;
inline constexpr int ONSET_MEL_BANDS = 128;

// One value per frame of ONSET_HOP samples (frames centred on multiples of the hop): the mean
// over mel bands of the rise in log-compressed power from the previous frame, negative rises
// counted as 0. Empty for an empty signal; all zeros for silence.
std::vector<float> onset_strength(const std::vector<float>& signal, int rate);

// Slaney-style mel filter bank for an FFT of fft_size at rate: bands x (fft_size / 2 + 1) weights.
struct MelBand {
  int first_bin = 0;
  std::vector<float> weights;  // from first_bin upward
};
std::vector<MelBand> mel_filter_bank(int rate, int fft_size, int bands);

}  // namespace tracknook
