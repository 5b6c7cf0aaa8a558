/*
 * Turns a chromagram into one harmonic-change value per beat. It then measures whether those
 * changes gather at one regular position within groups of beats. chord_changes sums each beat's
 * frames and compares beats that lie `apart` beats from each other. change_concentration takes
 * that list and a candidate number of beats per group.
 */
#include "audio/harmonic_rhythm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tracknook {

std::vector<double> chord_changes(const Chromagram& chroma, double first_beat, double beat_frames,
                                  int apart) {
  std::vector<double> changes;
  if (!(beat_frames >= 1.0) || first_beat < 0.0 || apart < 1) return changes;
  // Each beat's chroma summed over its frames: the cosine below ignores the scale of a mean.
  std::vector<std::array<double, PITCH_CLASSES>> beats;
  for (int beat = 0;; ++beat) {
    // Beat edges are rounded from fractional positions, so beats can differ by a frame. For
    // example, first_beat 0.4 with beat_frames 2.5 gives frames [0,3), [3,5) and [5,8).
    const int from = static_cast<int>(std::lround(first_beat + beat * beat_frames));
    const int to = static_cast<int>(std::lround(first_beat + (beat + 1) * beat_frames));
    // The loop stops at the first beat whose end passes the last frame, so a partial final beat is
    // dropped.
    if (to > chroma.frames) break;
    std::array<double, PITCH_CLASSES>& sum = beats.emplace_back();
    for (int pc = 0; pc < PITCH_CLASSES; ++pc)
      for (int frame = from; frame < to; ++frame)
        sum[pc] += chroma.at(pc, frame);
  }
  // Changes start at beat `apart`, so the result is `apart` entries shorter than the beat list.
  for (std::size_t beat = apart; beat < beats.size(); ++beat) {
    const std::array<double, PITCH_CLASSES>& earlier = beats[beat - apart];
    const std::array<double, PITCH_CLASSES>& later = beats[beat];
    double dot = 0.0, norm_a = 0.0, norm_b = 0.0;
    for (int pc = 0; pc < PITCH_CLASSES; ++pc) {
      dot += later[pc] * earlier[pc];
      norm_a += later[pc] * later[pc];
      norm_b += earlier[pc] * earlier[pc];
    }
    // A silent beat is as unlike a chord as a chord with no pitch class in common.
    const double norms = std::sqrt(norm_a * norm_b);
    // When both beats are silent, the norms are equal and the change is 0. When only one beat is
    // silent, the change is 1.
    changes.push_back(norms > 0.0 ? 1.0 - dot / norms : (norm_a == norm_b ? 0.0 : 1.0));
  }
  return changes;
}

double change_concentration(const std::vector<double>& changes, int every) {
  if (every < 1 || changes.size() < static_cast<std::size_t>(every)) return 0.0;
  double total = 0.0;
  for (const double change : changes)
    total += change;
  // No change at all, or a NaN total, returns 0 instead of dividing by zero.
  if (!(total > 0.0)) return 0.0;
  const double mean = total / static_cast<double>(changes.size());
  double best = 0.0;
  for (int position = 0; position < every; ++position) {
    double sum = 0.0;
    int count = 0;
    // Positions are counted from the first entry of changes. With changes 1,0,0,0,1,0,0,0 and
    // every 4, position 0 averages 1 and the overall mean is 0.25, so the result is 4.
    for (std::size_t i = position; i < changes.size(); i += every) {
      sum += changes[i];
      ++count;
    }
    best = std::max(best, sum / count);
  }
  return best / mean;
}

}  // namespace tracknook
