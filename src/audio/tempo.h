// Tempo from an onset-strength envelope. The beat a listener would tap is chosen once, from the
// whole envelope: of its periodicities, the one that repeats both at the beat and at the bar of
// four beats built on it, weighed by the tempo listeners prefer. Each estimate then places the
// tempo within that beat from an autocorrelation tempogram over its own window, its peak refined
// between whole lags.
#pragma once

#include <vector>

namespace tracknook {

// The tempo estimate in BPM of the envelope (frames of hop samples at rate), from
// autocorrelations over Hann windows of window_seconds, at the beat chosen from the whole
// envelope. 0 when the envelope holds no rhythm at all (empty or constant).
double estimate_tempo(const std::vector<float>& envelope, int rate, int hop, double window_seconds);

// The whole BPM of two estimates: their mean (the median of two values) rounded half up.
int median_bpm(double first, double second);

// The analysis's tempo of an onset envelope: the median of its 8 s and 12 s window estimates,
// both at the same beat. 0 when the envelope holds no rhythm.
int tempo_reading(const std::vector<float>& envelope, int rate, int hop);

}  // namespace tracknook
