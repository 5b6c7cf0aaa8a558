// macOS: not yet sandboxed, since it cannot be tried here; the resource limits of
// analysis_containment_posix.cpp apply as on Linux. A packaged build would enter, at this point,
// this Seatbelt profile through sandbox_init() (the long-standing if deprecated interface that
// browsers use for their decoder processes):
//   (version 1)
//   (deny default)                       ; no network, no new process, no writing, no services
//   (import "system.sb")                 ; what every process needs to load and run
//   (allow file-read*)                   ; the audio files, wherever the user keeps them
//   (allow file-write-data (literal "/dev/null"))
//   (allow sysctl-read)
// Standard output, standard error and the two pipes are already open and stay usable.
#include "audio/analysis_sandbox.h"

namespace tracknook {

QStringList _enter_sandbox(bool) {
  return {QStringLiteral("runs without a sandbox on this system")};
}

}  // namespace tracknook
