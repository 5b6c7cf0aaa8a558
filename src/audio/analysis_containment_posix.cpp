// POSIX (Linux and macOS): resource limits of the analysis process, then the system's sandbox.
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/analysis_containment.h"
#include "audio/analysis_sandbox.h"

namespace tracknook {
namespace {

// Set once the process is contained; until then (in tests that run the request loop in their own
// process, say) renewing the budget leaves the limits alone.
bool cpu_budget_active = false;

QString limit_error(const char* what) {
  return QStringLiteral("runs without %1 (%2)")
      .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Lowers both limits to `value` (the process has no reason to raise them again), keeping a
// tighter one that the user set.
bool cap(int resource, rlim_t value) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0) return false;
  if (limit.rlim_max != RLIM_INFINITY) value = std::min(value, limit.rlim_max);
  limit.rlim_max = value;
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > value) limit.rlim_cur = value;
  return ::setrlimit(resource, &limit) == 0;
}

// Whole seconds of CPU time used so far, rounded up.
rlim_t cpu_seconds_used() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
}

// The soft CPU limit counts from the process's start, so each request moves it to the time used
// so far plus the budget; past it the kernel sends SIGXCPU, which ends the process.
bool set_cpu_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_CPU, &limit) != 0) return false;
  rlim_t value = cpu_seconds_used() + static_cast<rlim_t>(ANALYSIS_CPU_BUDGET.count());
  if (limit.rlim_max != RLIM_INFINITY) value = std::min(value, limit.rlim_max);
  limit.rlim_cur = value;
  return ::setrlimit(RLIMIT_CPU, &limit) == 0;
}

}  // namespace

QStringList _contain_analysis_process(SandboxMode sandbox) {
  QStringList missing;
  // A crash leaves no core file of someone's audio behind.
  const rlimit no_core{0, 0};
  if (::setrlimit(RLIMIT_CORE, &no_core) != 0) missing << limit_error("the core-dump limit");
  if (SANITIZER_BUILD)
    missing << QStringLiteral("runs without the address-space cap (sanitizer build)");
  else if (!cap(RLIMIT_AS, static_cast<rlim_t>(ANALYSIS_ADDRESS_SPACE_LIMIT)))
    missing << limit_error("the address-space cap");
  if (set_cpu_limit())
    cpu_budget_active = true;
  else
    missing << limit_error("the CPU-time cap");
  if (sandbox == SandboxMode::enter) missing << _enter_sandbox(!SANITIZER_BUILD);
  return missing;
}

void _renew_cpu_budget() {
  if (cpu_budget_active) set_cpu_limit();
}

}  // namespace tracknook
