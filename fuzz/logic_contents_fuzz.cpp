// What a Logic project's metadata list holds: any input gives contents or ProjectFileError.
#include "audio/project_files/logic_contents.h"
#include "audio/project_files/project_file_error.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    ProjectContents contents;
    logic_metadata_contents(fuzz::bytes(data, size), contents);
    require(!contents.time_signature || contents.time_signature->denominator > 0,
            "a stated signature has a denominator");
  } catch (const ProjectFileError&) {
  }
  return 0;
}
