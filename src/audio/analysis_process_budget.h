// Contract: the window creates one budget and hands it to every worker that starts analysis
// processes; any thread takes and returns slots. A slot is held from before its process starts
// until after it has ended, so the processes alive at once never outnumber the slots.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tracknook {

// How many analysis processes run at once: one per core, at most
// TRACKNOOK_ANALYSIS_MAX_PROCESSES, at least one.
int analysis_process_count();

class AnalysisProcessBudget {
 public:
  // A batch the user started comes first; background work (reading project contents) takes a
  // slot only when no batch is waiting for one, and gives its slots back when one is.
  enum class Claim { batch, background };

  explicit AnalysisProcessBudget(int slots = analysis_process_count());
  AnalysisProcessBudget(const AnalysisProcessBudget&) = delete;
  AnalysisProcessBudget& operator=(const AnalysisProcessBudget&) = delete;

  int slots() const { return _slots; }
  // Waits for a free slot and takes it (true), or gives up when `stopped` answers true (false);
  // `stopped` is asked every POLL interval while waiting.
  bool take(Claim claim, const std::function<bool()>& stopped);
  void give_back();
  // Whether a batch waits for a slot: background holders give theirs back after their project.
  bool batch_waiting() const;
  int in_use() const;
  // The most slots held at once since the budget was made.
  int most_in_use() const;

  static constexpr int POLL_MS = 20;

 private:
  const int _slots;
  mutable std::mutex _mutex;
  std::condition_variable _changed;
  int _in_use = 0;
  int _most_in_use = 0;
  int _batches_waiting = 0;
};

// One slot of a budget, given back when the slot ends (after the process it covers has ended:
// declare the slot before the analyser).
class AnalysisProcessSlot {
 public:
  explicit AnalysisProcessSlot(AnalysisProcessBudget& budget) : _budget(budget) {}
  ~AnalysisProcessSlot() { give_back(); }
  AnalysisProcessSlot(const AnalysisProcessSlot&) = delete;
  AnalysisProcessSlot& operator=(const AnalysisProcessSlot&) = delete;

  bool held() const { return _held; }
  bool take(AnalysisProcessBudget::Claim claim, const std::function<bool()>& stopped) {
    if (!_held) _held = _budget.take(claim, stopped);
    return _held;
  }
  void give_back() {
    if (_held) _budget.give_back();
    _held = false;
  }

 private:
  AnalysisProcessBudget& _budget;
  bool _held = false;
};

}  // namespace tracknook
