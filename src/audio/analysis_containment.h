// What keeps the analysis process, which parses untrusted files with native code, in its box: a
// deadline per file on the parent's side, resource limits and a sandbox on the child's side.
#pragma once

#include <QStringList>
#include <chrono>
#include <cstdint>

#include "build_settings.h"

namespace tracknook {

// How long the parent waits for one file's answer before it ends the process.
inline constexpr std::chrono::milliseconds ANALYSIS_DEADLINE{
    std::chrono::seconds(TRACKNOOK_ANALYSIS_DEADLINE_SECONDS)};
// The analysis process's address space: a runaway allocation ends the process, not the machine.
inline constexpr std::uint64_t ANALYSIS_ADDRESS_SPACE_LIMIT =
    std::uint64_t(TRACKNOOK_ANALYSIS_MEMORY_LIMIT_MIB) << 20;
// CPU time each request may use, a second net behind the parent's deadline.
inline constexpr std::chrono::seconds ANALYSIS_CPU_BUDGET{TRACKNOOK_ANALYSIS_CPU_SECONDS};

// Sanitizer runtimes reserve terabytes of address space and need system calls (process creation
// for the symbolizer, ptrace for the leak checker) that the sandbox refuses, so such a build runs
// the analysis process without the address-space cap and without the system-call filter.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SANITIZER_BUILD = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool SANITIZER_BUILD = true;
#else
inline constexpr bool SANITIZER_BUILD = false;
#endif
#else
inline constexpr bool SANITIZER_BUILD = false;
#endif

enum class SandboxMode { enter, skip };

// Run by the analysis process once, after its libraries are loaded and before it reads any file:
// sets the resource limits and, with SandboxMode::enter, enters the system's sandbox. Returns one
// line for each protection this system or build could not give, for standard error.
QStringList _contain_analysis_process(SandboxMode sandbox);

// Gives the next request a fresh CPU-time budget; does nothing in a process that was not
// contained, so the request loop can call it wherever it runs.
void _renew_cpu_budget();

}  // namespace tracknook
