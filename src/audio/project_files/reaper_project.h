// What a Reaper project (.rpp, plain text) holds: the Reaper version in its header, the TEMPO
// line's tempo and time signature, whether the tempo is automated, the plugins of its effect
// chains (<VST, <VST3, <CLAP, <AU, <LV2 and <JS blocks), the files its items' sources refer to
// (FILE lines of <SOURCE blocks), the length of its items, and its title and notes.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include "audio/project_files/project_contents.h"

namespace tracknook {

// No real project comes near this; a larger file is refused unread.
inline constexpr qint64 MAX_REAPER_PROJECT_BYTES = qint64{512} << 20;

// Throws ProjectFileError for a file that is no Reaper project or is cut before its header ends.
ProjectContents reaper_contents(QIODevice& device);
ProjectContents reaper_contents_from_bytes(QByteArrayView bytes);
ProjectContents read_reaper_contents(const QString& path);

// The tempo a Reaper project states on its TEMPO line; none when it states none. Throws
// ProjectFileError as reaper_contents does.
std::optional<double> read_reaper_tempo(const QString& path);

// The tokens of one line as Reaper writes them: separated by spaces, a token quoted with ", '
// or ` when it holds spaces or quotes.
QStringList reaper_tokens(QStringView line);

}  // namespace tracknook
