// Tempo from an onset-strength envelope: an autocorrelation tempogram averaged over time, weighed
// by a broad prior around 120 BPM, its peak refined between whole lags. The metrical level is
// decided from a fixed window, so estimates with different windows agree on it; a level slower
// than producers name a tempo (55 BPM), or a slow level that a drum kit marks twice over (kick and
// snare taking turns), whose faster pulse falls in bars of three, or whose chords change every two
// of its beats (a half-time feel), gives way to the twice faster one; a fast level whose strong
// hits come only every four of its beats, or whose kick and snare take turns every two of its beats
// under chords that change every eight (a slow backbeat read at its eighths), gives way to its
// half. An envelope too flat to show a pulse (sustained strings, voices) is read less its local
// mean.
#pragma once

#include "audio/chroma.h"
#include "audio/onset.h"

#include <vector>

namespace tracknook {

// The tempo estimate in BPM of the envelope (frames of hop samples at rate), from
// autocorrelations over Hann windows of window_seconds, at the metrical level that a fixed longer
// window of the same envelope chooses. 0 when the envelope holds no rhythm at all
// (empty or constant).
double estimate_tempo(const std::vector<float>& envelope, int rate, int hop, double window_seconds);

// The same from the bands of an onset analysis: a slow level whose beats a drum kit marks twice
// over (kick and snare taking turns, as in most popular music) gives way to the twice faster one.
double estimate_tempo(const OnsetBands& onsets, int rate, int hop, double window_seconds);

// The whole BPM of two estimates: their mean (the median of two values) rounded half up.
int median_bpm(double first, double second);

// The analysis's tempo of an onset analysis: the median of its 8 s and 12 s window estimates,
// both at one metrical level. With the chromagram of the same signal, a slow level whose chords
// change every two of its beats (a half-time feel read at its drums' pulse) gives way to the
// twice faster one; an empty chromagram leaves the level to the onsets alone.
int tempo_reading(const OnsetBands& onsets, const Chromagram& chroma, int rate, int hop);

}  // namespace tracknook
