// The entry point: an analysis-process start or the application.
#include <cstdio>
#include <exception>

#include "audio/analysis_process_start.h"
#include "core/config.h"
#include "ui/run_app.h"

int main(int argc, char** argv) {
  // Recognised before any Qt object exists: the analysis process builds no window, reads no
  // settings and never opens the catalogue.
  if (tracknook::is_analysis_process_start(argc, argv))
    return tracknook::run_analysis_process(argc, argv);

  try {
    return tracknook::run_app(tracknook::TRACKNOOK_CONFIG, argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TrackNook could not start: %s\n", error.what());
    return 1;
  }
}
