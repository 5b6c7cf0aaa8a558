/*
 * Starts a Win32 thread reserving LARGE_STACK_SIZE of stack, waits for it and closes its handle.
 * When CreateThread fails, the work runs on the calling thread.
 */
#include <windows.h>

#include "audio/project_files/large_stack.h"

namespace tracknook {
namespace {

DWORD WINAPI run(LPVOID work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

}  // namespace

void run_with_large_stack(const std::function<void()>& work) {
  HANDLE thread =
      CreateThread(nullptr, LARGE_STACK_SIZE, run, const_cast<std::function<void()>*>(&work),
                   STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return work();
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}

}  // namespace tracknook
