// What a Logic Pro project package holds, from the two property lists Logic keeps beside its
// binary project data: the version that last saved it (Resources/ProjectInformation.plist,
// LastSavedFrom), and, from the alternative saved last (Alternatives/NNN/MetaData.plist), the
// tempo, time signature, sample rate, number of tracks and the audio files it uses or holds
// unused. Its plugins live only in the undocumented project data, so none are read and the record
// says so (plugins_readable is false).
#pragma once

#include <QByteArrayView>
#include <QString>

#include "audio/project_files/project_contents.h"

namespace tracknook {

// Fills `contents` from one MetaData.plist; throws ProjectFileError for a list that cannot be
// read.
void logic_metadata_contents(QByteArrayView bytes, ProjectContents& contents);
// LastSavedFrom of a ProjectInformation.plist; empty when the list does not state it.
QString logic_saved_from(QByteArrayView bytes);

ProjectContents read_logic_contents(const QString& package_path);

// The newest modification time (milliseconds since 1970) of any file in the package: a package's
// own folder time does not change when Logic rewrites the files inside it.
qint64 newest_file_time_in_package(const QString& package_path);

}  // namespace tracknook
