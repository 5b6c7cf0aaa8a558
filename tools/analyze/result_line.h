// The RESULT line that tracknook-analyze prints for each file, in every mode:
//   RESULT<TAB>path<TAB>bpm<TAB>key<TAB>milliseconds
// Backslashes, tabs, carriage returns and newlines in the path are written as \\, \t, \r and \n,
// so that one file always gives one line of five fields.
#pragma once

#include "audio/audio_engine.h"

#include <QString>

// The text with its backslashes, tabs, carriage returns and newlines escaped as above.
QString escape_field(QString text);

void print_result(const QString& path, const tracknook::AnalysisResult& result, qint64 ms);
