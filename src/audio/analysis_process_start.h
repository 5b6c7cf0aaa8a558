// How the application starts its own executable as the analysis process, and how that process
// recognises itself: an internal marker argument followed by the numbers of two inherited pipe
// ends (request read end, reply write end).
#pragma once

#include <cstdint>
#include <optional>

namespace tracknook {

inline constexpr char ANALYSIS_PROCESS_MARKER[] = "--tracknook-analysis-process";

struct AnalysisPipes {
  std::intptr_t request_read;  // descriptor (POSIX) or handle value (Windows)
  std::intptr_t reply_write;
};

// The two pipe ends when argv is exactly {program, marker, read, write}; otherwise none.
std::optional<AnalysisPipes> analysis_process_pipes(int argc, char** argv);

// Runs the analysis process's request loop until the parent stops it; returns the exit code.
int run_analysis_process(const AnalysisPipes& pipes);

}  // namespace tracknook
