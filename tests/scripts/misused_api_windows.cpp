// A Windows source file that must not compile: CreateProcessW takes ten arguments.
#include <windows.h>

bool start_child() {
  return ::CreateProcessW(nullptr);
}
