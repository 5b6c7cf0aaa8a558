// The property every project-contents reader keeps: any input gives contents or ProjectFileError,
// the lists stay bounded, and the contents survive their trip through the analysis process's reply
// unchanged.
#pragma once

#include "audio/project_files/project_contents.h"
#include "audio/project_files/project_file_error.h"
#include "fuzz_input.h"

namespace tracknook::fuzz {

template <class Reader>
void check_contents_reader(Reader read, const std::uint8_t* data, std::size_t size) {
  try {
    const ProjectContents contents = read(bytes(data, size));
    require(contents.plugins.size() <= MAX_CONTENTS_ENTRIES &&
                contents.samples.size() <= MAX_CONTENTS_ENTRIES,
            "the lists stay bounded");
    require(decode_contents(encode_contents(contents)) == contents,
            "the contents survive their byte form");
  } catch (const ProjectFileError&) {
  }
}

}  // namespace tracknook::fuzz
