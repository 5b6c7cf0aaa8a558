// Which source each value of a batch's analysis comes from: the audio file's name, the project
// file, or the audio estimate.
#pragma once

#include <QString>
#include <optional>

#include "audio/audio_engine.h"
#include "audio/project_files/stated_values.h"

namespace tracknook {

// What the batch writes for one project.
struct BatchValues {
  QString bpm;
  QString key;
  QString analyzed_audio;
  std::optional<QString> detected_bpm;  // none: leave the stored detected BPM as it is
  QString error;                        // why the BPM or key is "Err"; empty when neither is
  bool operator==(const BatchValues&) const = default;
};

// The tempo comes from the audio file's name when it states one (and the audio could be
// analysed), else from the project when it states one, else from the audio estimate; the key
// from the project when it states one, else from the audio. Without audio (`analysed` none),
// the stated values replace the old ones and the others stay.
BatchValues choose_batch_values(const std::optional<QString>& audio,
                                const std::optional<AnalysisResult>& analysed,
                                const StatedValues& stated, const QString& old_bpm,
                                const QString& old_key);

}  // namespace tracknook
