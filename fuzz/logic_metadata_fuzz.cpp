// The tempo and key a Logic project's property list states: any input gives values, none, or
// ProjectFileError, and a stated key is always in the catalogue's notation.
#include "audio/project_files/logic_metadata.h"
#include "audio/project_files/project_file_error.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const StatedValues values = logic_metadata_from_bytes(fuzz::bytes(data, size));
    require(!values.key || values.key->endsWith(QLatin1String(" Maj")) ||
                values.key->endsWith(QLatin1String(" Min")),
            "a stated key reads like \"C Maj\" or \"A Min\"");
  } catch (const ProjectFileError&) {
  }
  return 0;
}
