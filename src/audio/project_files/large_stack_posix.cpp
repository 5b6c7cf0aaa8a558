/*
 * Starts a POSIX thread with LARGE_STACK_SIZE as its stack and joins it. The work runs on the
 * calling thread instead when the attributes, the stack size or the thread cannot be set up.
 */
#include <pthread.h>

#include "audio/project_files/large_stack.h"

namespace tracknook {
namespace {

void* run(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

void run_with_large_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return work();
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attributes, LARGE_STACK_SIZE) == 0 &&
      pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return work();
  pthread_join(thread, nullptr);
}

}  // namespace tracknook
