/*
 * Shares a fixed number of analysis-process slots among threads, putting batch claims ahead of
 * background ones. take counts a waiting batch before it loops, so background claims hold back
 * while any batch waits. Waiters re-check on every notify or every POLL_MS, and both give_back and
 * each exit from take wake them all.
 */
#include "audio/analysis_process_budget.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "build_settings.h"

namespace tracknook {

int analysis_process_count() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may answer 0, which the clamp lifts to 1; the max keeps the upper bound
  // at least 1, as clamp requires (8 cores with a limit of 4 gives 4).
  return std::clamp(cores, 1, std::max(1, TRACKNOOK_ANALYSIS_MAX_PROCESSES));
}

AnalysisProcessBudget::AnalysisProcessBudget(int slots) : _slots(std::max(1, slots)) {}

bool AnalysisProcessBudget::take(Claim claim, const std::function<bool()>& stopped) {
  std::unique_lock lock(_mutex);
  const bool batch = claim == Claim::batch;
  if (batch) ++_batches_waiting;
  bool taken = false;
  for (;;) {
    // A waiting batch counts itself, so background claims see it and step aside.
    if (_in_use < _slots && (batch || _batches_waiting == 0)) {
      taken = true;
      break;
    }
    if (stopped && stopped()) break;
    // The timed wait lets `stopped` be asked even when nobody notifies.
    _changed.wait_for(lock, std::chrono::milliseconds(POLL_MS));
  }
  if (batch) --_batches_waiting;
  if (taken) {
    ++_in_use;
    _most_in_use = std::max(_most_in_use, _in_use);
  }
  // A batch that stopped waiting may let a background claim through.
  _changed.notify_all();
  return taken;
}

void AnalysisProcessBudget::give_back() {
  {
    std::lock_guard lock(_mutex);
    // A surplus give_back leaves the count at zero rather than below it.
    if (_in_use > 0) --_in_use;
  }
  _changed.notify_all();
}

bool AnalysisProcessBudget::batch_waiting() const {
  std::lock_guard lock(_mutex);
  return _batches_waiting > 0;
}

int AnalysisProcessBudget::in_use() const {
  std::lock_guard lock(_mutex);
  return _in_use;
}

int AnalysisProcessBudget::most_in_use() const {
  std::lock_guard lock(_mutex);
  return _most_in_use;
}

}  // namespace tracknook
