// Constant-Q chromagram: the energy of each of the 12 pitch classes over time.
#pragma once

#include <array>
#include <vector>

namespace tracknook {

inline constexpr int PITCH_CLASSES = 12;
// Samples between the starts of successive chromagram frames.
inline constexpr int CHROMA_HOP = 2048;

// 12 rows (pitch class C, Db, ... B) by frames columns, stored row by row; values are
// non-negative.
struct Chromagram {
  int frames = 0;
  std::vector<float> values;
  float at(int pitch_class, int frame) const {
    return values[static_cast<std::size_t>(pitch_class) * frames + frame];
  }
};

// The constant-Q transform of signal (at rate) over six octaves from C1, three bins per semitone
// merged into each semitone, percussive energy (brief and spread over many semitones) masked out,
// then folded into pitch classes twice: once with the third and fifth harmonics of lower notes
// taken out, once as the notes whose harmonics best explain the frame. Each reading is scaled so
// that its largest pitch class is 1 and the two are mixed, so values lie in 0 .. 1 (frames of
// silence stay 0).
Chromagram chroma_cqt(const std::vector<float>& signal, int rate);

// Each row of the chromagram summed over all frames.
std::array<double, PITCH_CLASSES> chroma_sums(const Chromagram& chroma);

}  // namespace tracknook
