// A worker thread with a stack of a chosen size, for parsers that recurse as deep as their input.
// Unlike a QThread it creates no event dispatcher, whose wake-up pipe the analysis process's
// sandbox refuses (GLib aborts the process on that).
#pragma once

#include <cstddef>
#include <functional>

namespace tracknook {

// Runs `work` on a new thread with a stack of `stack_size` bytes and waits for it to return; an
// exception that leaves `work` is thrown again here. Throws std::runtime_error when the thread
// cannot be started.
void run_with_stack(std::size_t stack_size, const std::function<void()>& work);

}  // namespace tracknook
