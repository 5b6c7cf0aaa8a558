// The tempo and key a Logic Pro project states in its newest alternative's MetaData.plist, a
// binary or XML property list.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

#include "audio/project_files/stated_notation.h"

namespace tracknook {

// Real metadata lists are a few kilobytes; a larger file is refused unread.
inline constexpr qint64 MAX_LOGIC_METADATA_BYTES = 1 << 20;

// BeatsPerMinute (a real or an integer), and SongKey with SongGenderKey in the catalogue's
// notation. Logic's key field starts as C major and most projects never change it, so C major
// counts as not stated. Throws ProjectFileError for a list that cannot be read.
StatedValues logic_metadata_from_bytes(QByteArrayView bytes);

// Alternatives/<number>/MetaData.plist of the alternative saved last (the most recently
// modified list, the higher number among equals); none when the package has none.
std::optional<QString> newest_logic_metadata(const QString& package_path);

StatedValues read_logic_project(const QString& package_path);

}  // namespace tracknook
