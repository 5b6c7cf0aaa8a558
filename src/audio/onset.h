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

}  // namespace tracknook
