// tracknook-analyze --contents [--isolated] PROJECT...: what each project holds. Per project:
//   CONTENTS<TAB>path<TAB>version<TAB>time signature<TAB>length in seconds<TAB>tempo<TAB>
//     plugin count<TAB>sample count
// ("-" for what is unknown or not readable for the project's DAW; "Err" in every field after the
// path when the file cannot be read, after its "[!]" line), then one line per distinct plugin
//   PLUGIN<TAB>path<TAB>name<TAB>vendor<TAB>format<TAB>instances
// and one per distinct sample
//   SAMPLE<TAB>path<TAB>stored path
// Fields are escaped as the RESULT lines' (result_line.h). Scripts read this format: keep it.
#pragma once

#include <optional>

// Handles a "--contents" start: reads every project in this process, or with "--isolated"
// through one analysis process (this same program). Returns the exit code for such a start,
// none for any other.
std::optional<int> run_contents_mode(int argc, char** argv);
