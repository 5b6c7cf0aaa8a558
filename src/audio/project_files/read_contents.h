// Reads what a project holds, choosing the reader by the project's extension.
#pragma once

#include <QString>

#include "audio/project_files/project_contents.h"

namespace tracknook {

// True for the formats a reader exists for (Ableton, FL Studio, Logic, Cubase, Reaper).
bool has_contents_reader(const QString& project_path);

// Bitwig and Pro Tools projects, and any other format without a reader, give the status
// `unsupported` and nothing else. Throws ProjectFileError for a bad or missing file.
ProjectContents read_project_contents(const QString& project_path);

// As read_project_contents, but never throws: a file that cannot be read gives the status
// `failed` and writes one "[!] Project File Error: ..." line on standard output.
ProjectContents read_project_contents_reporting(const QString& project_path);

}  // namespace tracknook
