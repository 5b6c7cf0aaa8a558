// The catalogue's waveforms: one row per project and audio file in waveform_peaks, with the size
// and modification time the audio file had when its peaks were computed, so that a changed file
// is computed again. A project that leaves the catalogue takes its rows along (a trigger).
#pragma once

#include <QString>
#include <optional>

#include "core/database/connection.h"
#include "core/waveform_peaks.h"

namespace tracknook {

struct AudioFileStamp {
  qint64 size = 0;
  double mtime = 0;  // seconds since 1970
  bool operator==(const AudioFileStamp&) const = default;
};

// The stamp of the file as it is now; none when it cannot be read.
std::optional<AudioFileStamp> audio_file_stamp(const QString& audio_path);

// What choosing a project's audio starts from: its DAW key and the audio its last analysis used
// (empty when none); none when the project is not in the catalogue.
struct ProjectAudioFacts {
  QString daw;
  QString analyzed_audio;
};
std::optional<ProjectAudioFacts> project_audio_facts(Connection& conn, const QString& project_path);

// The upgrade step that adds the table and its trigger; harmless to run again.
void add_waveform_table(Connection& conn);

// The stored peaks of this project's audio file, only when they were computed from the file as
// `stamp` describes it.
std::optional<WaveformPeaks> stored_waveform(Connection& conn, const QString& project_path,
                                             const QString& audio_path,
                                             const AudioFileStamp& stamp);

// Replaces the project's stored peaks (of any audio file) with these. Writes nothing when the
// project left the catalogue meanwhile; returns whether it wrote.
bool write_waveform(Connection& conn, const QString& project_path, const QString& audio_path,
                    const AudioFileStamp& stamp, const WaveformPeaks& peaks);

}  // namespace tracknook
