// The sandbox of the analysis process on POSIX systems (analysis_sandbox_linux.cpp and
// analysis_sandbox_macos.cpp); Windows boxes the process from the parent's side with a job object.
#pragma once

#include <QStringList>

namespace tracknook {

// Enters the system's sandbox for good. `filter_system_calls` is false in sanitizer builds, whose
// runtimes need calls the filter refuses. Returns one line for each protection that could not be
// applied.
QStringList _enter_sandbox(bool filter_system_calls);

}  // namespace tracknook
