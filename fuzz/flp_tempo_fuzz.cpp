// The tempo a project file states: any input gives a tempo, none, or ProjectFileError.
#include "audio/project_files/flp_tempo.h"
#include "audio/project_files/project_file_error.h"
#include "fuzz_input.h"

using namespace tracknook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    flp_tempo_from_bytes(fuzz::bytes(data, size));
  } catch (const ProjectFileError&) {
  }
  return 0;
}
