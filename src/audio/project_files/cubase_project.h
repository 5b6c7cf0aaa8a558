// What a Cubase project (.cpr) says of itself, found by token in its binary form: the version
// that saved it (the texts after "PAppVersion") and the names of its plugins (the text after
// "Plugin Name", or after "Original Plugin Name" when the user renamed the plugin). Nothing else
// of the format is openly described, so nothing else is read.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include "audio/project_files/project_contents.h"

namespace tracknook {

// Real projects stay well below this; a larger file is refused unread.
inline constexpr qint64 MAX_CUBASE_PROJECT_BYTES = qint64{512} << 20;

// Throws ProjectFileError for a file that is not a Cubase project (no RIFF form of Steinberg's).
ProjectContents cubase_contents(QIODevice& device);
ProjectContents cubase_contents_from_bytes(QByteArrayView bytes);
ProjectContents read_cubase_contents(const QString& path);

}  // namespace tracknook
