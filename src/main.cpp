// The entry point: an analysis-process start or the application.
#include <cstdio>
#include <exception>

#include "audio/analysis_process_start.h"
#include "core/config.h"
#include "core/database/catalogue.h"

int main(int argc, char** argv) {
  // Recognised before any Qt object exists: the analysis process builds no window, reads no
  // settings and never opens the catalogue.
  if (tracknook::is_analysis_process_start(argc, argv))
    return tracknook::run_analysis_process(argc, argv);

  try {
    tracknook::init_db(tracknook::TRACKNOOK_CONFIG);
    std::printf("Catalogue: %s\n", qPrintable(tracknook::get_db_path(tracknook::TRACKNOOK_CONFIG)));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TrackNook could not prepare its catalogue: %s\n", error.what());
    return 1;
  }
  return 0;
}
