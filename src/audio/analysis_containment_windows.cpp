// Windows: the parent's job object caps the analysis process's memory and forbids it further
// processes (analysis_process_windows.cpp); here the process only keeps a crash from waiting on
// an error dialog, the counterpart of "no core dumps".
#include <windows.h>

#include "audio/analysis_containment.h"

namespace tracknook {

QStringList _contain_analysis_process(SandboxMode) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  return {};
}

void _renew_cpu_budget() {}

}  // namespace tracknook
