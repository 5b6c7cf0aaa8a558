// What an FL Studio project holds: the FL version that saved it, its title, genre, artists,
// comments, data folder, creation time and time spent, tempo and time signature, the plugins its
// channels and mixer inserts load through the plugin wrapper (FL's own plugins are no plugins),
// and the sample paths of its sampler channels.
#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include "audio/project_files/project_contents.h"

namespace tracknook {

// Throws ProjectFileError for a bad file (flp_events.h).
ProjectContents flp_contents(QIODevice& device);
ProjectContents flp_contents_from_bytes(QByteArrayView bytes);
ProjectContents read_flp_contents(const QString& path);

// The plugin's format from its file name: "VST3" for .vst3, "AU" for .component, "CLAP" for
// .clap, "VST" otherwise (.dll, .vst, .so and unstated).
QString plugin_format_from_file(const QString& file_name);

}  // namespace tracknook
