// Tempo from an onset-strength envelope: an autocorrelation tempogram averaged over time, weighed
// by a broad prior around 120 BPM, its peak refined between whole lags.
#pragma once

#include <vector>

namespace tracknook {

// The tempo estimate in BPM of the envelope (frames of hop samples at rate), from
// autocorrelations over Hann windows of window_seconds. 0 when the envelope holds no rhythm at all
// (empty or constant).
double estimate_tempo(const std::vector<float>& envelope, int rate, int hop, double window_seconds);

// The whole BPM of two estimates: their mean (the median of two values) rounded half up.
int median_bpm(double first, double second);

}  // namespace tracknook
