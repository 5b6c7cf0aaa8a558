// How the application starts its own executable as the analysis process, and how that process
// recognises itself: an internal marker argument followed by the two inherited pipe ends (request
// read end, reply write end) and the process id of the parent that started it.
#pragma once

#include <cstdint>
#include <optional>

#include "audio/analysis_containment.h"
#include "audio/audio_engine.h"
#include "audio/project_files/read_contents.h"
#include "audio/project_files/stated_values.h"

namespace tracknook {

inline constexpr char ANALYSIS_PROCESS_MARKER[] = "--tracknook-analysis-process";

// The child's name in process listings and diagnostics.
inline constexpr char ANALYSIS_PROCESS_NAME[] = "TrackNookAudioEngine";

using AnalyzeFunction = AnalysisResult (*)(const QString& file_path);
using ProjectReadFunction = StatedValues (*)(const QString& project_path);
using ContentsReadFunction = ProjectContents (*)(const QString& project_path);

struct AnalysisPipes {
  std::intptr_t request_read;  // descriptor (POSIX) or handle value (Windows)
  std::intptr_t reply_write;
  std::int64_t parent_id;  // process id of the parent that started this process
  bool operator==(const AnalysisPipes&) const = default;
};

// True when any argument is the marker: such a start must never become the application.
bool is_analysis_process_start(int argc, char** argv);

// The pipe ends when argv is exactly {program, marker, read, write, parent id}; otherwise none.
std::optional<AnalysisPipes> analysis_process_pipes(int argc, char** argv);

// Runs an analysis-process start: checks the arguments (exit code 2 at once when they are
// malformed), prepares and contains the process (`sandbox`: whether it also enters the system's
// sandbox) and runs the request loop with `analyze` until the parent stops it; project files are
// read with `read_project` and `read_contents`. Returns the process's exit code.
int run_analysis_process(int argc, char** argv, AnalyzeFunction analyze = analyze_audio,
                         ProjectReadFunction read_project = read_stated_values_reporting,
                         SandboxMode sandbox = SandboxMode::enter,
                         ContentsReadFunction read_contents = read_project_contents_reporting);

}  // namespace tracknook
