// Real-input FFTs of one fixed size through FFTW (single precision). FFTW's planner is not
// thread-safe, so plans are made and destroyed under one process-wide lock; executing a plan is
// safe from any thread. Plans use FFTW_ESTIMATE (which leaves the arrays alone) and no wisdom is
// ever written; the inverse is planned on its first use, as most transforms only go forward.
#pragma once

#include <complex>
#include <cstddef>

namespace tracknook {

class RealFft {
 public:
  explicit RealFft(int size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  int size() const { return size_; }
  int bins() const { return size_ / 2 + 1; }
  float* input() { return input_; }
  std::complex<float>* output() { return output_; }

  // Transforms input() (size() samples) into output() (bins() values). The input is overwritten.
  void forward();
  // Transforms output() (bins() values) back into input(), unscaled (times size()). Throws
  // std::bad_alloc when its plan cannot be made.
  void inverse();

 private:
  int size_;
  float* input_ = nullptr;
  std::complex<float>* output_ = nullptr;
  void* forward_plan_ = nullptr;
  void* inverse_plan_ = nullptr;
};

// The periodic Hann window of the given length.
void hann_window(float* out, int length);

}  // namespace tracknook
