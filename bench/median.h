// The median the benchmarks report: the middle sample once sorted (the upper of the two middle
// ones for an even count). The samples must not be empty.
#pragma once

#include <algorithm>
#include <vector>

namespace tracknook::bench {

inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

}  // namespace tracknook::bench
