// The tempo and key that a project file itself states, read in the analysis process.
#pragma once

#include <QString>

#include "audio/project_files/stated_notation.h"

namespace tracknook {

// True for the project formats whose files state a tempo or key that can be read.
bool has_stated_values_reader(const QString& project_path);

// Reads the values a project states, choosing the reader by the project's extension. A project
// that no longer exists, or of a format without a reader, states nothing. Throws
// ProjectFileError for a bad file.
StatedValues read_stated_values(const QString& project_path);

// As read_stated_values, but never throws: a bad file states nothing and writes one
// "[!] Project File Error: ..." line on standard output.
StatedValues read_stated_values_reporting(const QString& project_path);

}  // namespace tracknook
