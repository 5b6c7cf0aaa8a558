// Runs a function on a thread of its own with a large stack and waits for it: the property-list
// library parses and frees nested lists recursively, and a deep list within the size limits needs
// far more stack than a process's main thread may have. A plain system thread, no Qt thread: the
// analysis process's sandbox refuses what a Qt thread's event dispatcher needs.
#pragma once

#include <cstddef>
#include <functional>

namespace tracknook {

inline constexpr std::size_t LARGE_STACK_SIZE = std::size_t{64} << 20;

// Runs `work` on the large stack; runs it on the calling thread when no thread can be started.
// `work` must not throw: nothing would catch it on its own thread.
void run_with_large_stack(const std::function<void()>& work);

}  // namespace tracknook
