// What a catalogue error means to the user. SQLite and the file system describe failures in
// their own English ("database is locked"); the window says what happened in a sentence of its
// own, which the translation table turns into the user's language.
#pragma once

#include <QString>

namespace tracknook {

// An English sentence (a translation key) explaining the raw error text of a failed catalogue or
// file operation; a general sentence when the error is of no known kind.
QString catalogue_error_reason(const QString& raw_error);

}  // namespace tracknook
