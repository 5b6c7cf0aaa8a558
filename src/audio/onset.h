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

// Upper edge of the low band and lower edge of the high band of OnsetBands, in Hz.
inline constexpr double ONSET_LOW_BAND_HZ = 250.0;
inline constexpr double ONSET_HIGH_BAND_HZ = 2500.0;

// The onset strength of the whole spectrum and, frame by frame alike, of its low end (kick drum,
// bass) and its high end (snare, cymbals): where strong onsets alternate between the two ends,
// a drum kit is marking beats.
struct OnsetBands {
  std::vector<float> envelope;  // as onset_strength gives it
  std::vector<float> low;       // mel bands centred at or below ONSET_LOW_BAND_HZ
  std::vector<float> high;      // mel bands centred at or above ONSET_HIGH_BAND_HZ
};

OnsetBands onset_strength_bands(const std::vector<float>& signal, int rate);

}  // namespace tracknook
