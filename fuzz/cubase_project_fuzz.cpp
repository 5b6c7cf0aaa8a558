// A Cubase project read from any bytes keeps the property every contents reader keeps
// (contents_reader_property.h).
#include "audio/project_files/cubase_project.h"
#include "contents_reader_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tracknook::fuzz::check_contents_reader(tracknook::cubase_contents_from_bytes, data, size);
  return 0;
}
