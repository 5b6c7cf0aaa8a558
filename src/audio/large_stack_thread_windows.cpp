/*
 * Runs a callable on a new thread started through _beginthreadex, waits on its handle and then
 * closes it. A Call record on the caller's stack carries the callable in and any exception that
 * escapes it back out, to be rethrown once the thread has finished.
 */
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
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

unsigned __stdcall run(void* argument) {
  auto* call = static_cast<Call*>(argument);
  try {
    (*call->work)();
  } catch (...) {
    call->error = std::current_exception();
  }
  return 0;
}

}  // namespace

void run_with_stack(std::size_t stack_size, const std::function<void()>& work) {
  Call call{&work, {}};
  // With STACK_SIZE_PARAM_IS_A_RESERVATION the size sets the reserved stack rather than the
  // initially committed part; it is narrowed to unsigned because the call takes that type.
  const std::uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(stack_size), run,
                                                 &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0)
    throw std::runtime_error(std::string("cannot start a thread: ") + std::strerror(errno));
  const HANDLE handle = reinterpret_cast<HANDLE>(thread);
  ::WaitForSingleObject(handle, INFINITE);
  ::CloseHandle(handle);
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace tracknook
