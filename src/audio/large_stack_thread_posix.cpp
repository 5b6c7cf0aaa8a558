/*
 * Runs a callable on a new POSIX thread whose stack size is set through thread attributes, then
 * joins it. A Call record on the caller's stack carries the callable in and any exception that
 * escapes it back out, so the caller sees the worker's failure rethrown as its own.
 */
#include <pthread.h>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "audio/large_stack_thread.h"

namespace tracknook {
namespace {

struct Call {
  const std::function<void()>* work;
  std::exception_ptr error;
};

void* run(void* argument) {
  auto* call = static_cast<Call*>(argument);
  try {
    (*call->work)();
  } catch (...) {
    call->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void run_with_stack(std::size_t stack_size, const std::function<void()>& work) {
  pthread_attr_t attributes;
  int error = ::pthread_attr_init(&attributes);
  if (error == 0) {
    error = ::pthread_attr_setstacksize(&attributes, stack_size);
    Call call{&work, {}};
    pthread_t thread;
    if (error == 0) error = ::pthread_create(&thread, &attributes, run, &call);
    ::pthread_attr_destroy(&attributes);
    if (error == 0) {
      ::pthread_join(thread, nullptr);
      if (call.error) std::rethrow_exception(call.error);
      return;
    }
  }
  // Reached when init, setstacksize or create fails; error then holds the code of the call that
  // failed.
  throw std::runtime_error(std::string("cannot start a thread: ") + std::strerror(error));
}

}  // namespace tracknook
