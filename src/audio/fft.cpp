/*
 * Owns the FFTW buffers and plans for one transform size. The constructor plans the forward
 * transform, inverse() plans its own on first use, and the destructor frees both under the planner
 * lock. Both directions share the same two arrays, so each transform overwrites the other's
 * source.
 */
#include "audio/fft.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <new>
#include <numbers>

namespace tracknook {
namespace {

constexpr unsigned FLAGS = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;

std::mutex& planner_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

RealFft::RealFft(int size) : size_(size) {
  std::lock_guard lock(planner_mutex());
  input_ = fftwf_alloc_real(static_cast<std::size_t>(size));
  // The output holds size/2+1 complex bins, so 1024 samples give 513.
  auto* out = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
  output_ = reinterpret_cast<std::complex<float>*>(out);
  if (input_ && out) {
    forward_plan_ = fftwf_plan_dft_r2c_1d(size, input_, out, FLAGS);
  }
  // If either allocation failed, no plan was made, and both buffers are released before the throw.
  if (!forward_plan_) {
    fftwf_free(input_);
    fftwf_free(out);
    throw std::bad_alloc();
  }
}

RealFft::~RealFft() {
  std::lock_guard lock(planner_mutex());
  fftwf_destroy_plan(static_cast<fftwf_plan>(forward_plan_));
  if (inverse_plan_) fftwf_destroy_plan(static_cast<fftwf_plan>(inverse_plan_));
  fftwf_free(input_);
  fftwf_free(output_);
}

void RealFft::forward() {
  fftwf_execute(static_cast<fftwf_plan>(forward_plan_));
}

void RealFft::inverse() {
  if (!inverse_plan_) {
    std::lock_guard lock(planner_mutex());
    inverse_plan_ =
        fftwf_plan_dft_c2r_1d(size_, reinterpret_cast<fftwf_complex*>(output_), input_, FLAGS);
    if (!inverse_plan_) throw std::bad_alloc();
  }
  fftwf_execute(static_cast<fftwf_plan>(inverse_plan_));
}

void hann_window(float* out, int length) {
  for (int i = 0; i < length; ++i)
    out[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length));
}

}  // namespace tracknook
