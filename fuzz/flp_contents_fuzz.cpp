// What an FL Studio project holds: any input gives contents or ProjectFileError, and the contents
// survive their trip through the analysis process's reply unchanged.
#include "audio/project_files/flp_contents.h"
#include "audio/project_files/project_file_error.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const ProjectContents contents = flp_contents_from_bytes(fuzz::bytes(data, size));
    require(contents.plugins.size() <= MAX_CONTENTS_ENTRIES &&
                contents.samples.size() <= MAX_CONTENTS_ENTRIES,
            "the lists stay bounded");
    require(decode_contents(encode_contents(contents)) == contents,
            "the contents survive their byte form");
  } catch (const ProjectFileError&) {
  }
  return 0;
}
