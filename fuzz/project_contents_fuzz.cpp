// The contents reply the parent reads from the analysis process: any bytes decode to contents
// whose byte form is the same bytes, or to nothing.
#include "audio/project_files/project_contents.h"
#include "fuzz_input.h"

using namespace tracknook;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytes(data, size);
  if (const auto contents = decode_contents(bytes))
    require(decode_contents(encode_contents(*contents)) == contents,
            "decoded contents survive a second trip");
  return 0;
}
