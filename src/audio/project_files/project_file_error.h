// The one error every project-file reader throws for a file it cannot read.
#pragma once

#include <stdexcept>

namespace tracknook {

// A project file that is truncated, oversized, malformed or states an impossible value.
class ProjectFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tracknook
