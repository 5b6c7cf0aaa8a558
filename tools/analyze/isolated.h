// tracknook-analyze --isolated FILE...: the same analysis run through one analysis process.
#pragma once

#include <optional>

// Handles the two starts that belong to the isolated mode: "--isolated FILE..." (runs every
// file through one IsolatedAudioAnalyzer, which starts this same program as its analysis
// process) and that analysis-process start itself. Returns the exit code for those starts,
// none for any other start. Call it first in main, before any Qt object exists.
std::optional<int> run_isolated_mode(int argc, char** argv);
