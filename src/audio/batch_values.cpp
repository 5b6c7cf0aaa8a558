/*
 * Chooses the BPM, key, analysed audio path, detected BPM and error text a batch writes for one
 * project, from the audio analysis and the project's stated values.
 */
#include "audio/batch_values.h"

#include <QFileInfo>

namespace tracknook {

BatchValues choose_batch_values(const std::optional<QString>& audio,
                                const std::optional<AnalysisResult>& analysed,
                                const StatedValues& stated, const QString& old_bpm,
                                const QString& old_key) {
  // Without analysis, stated values override the old ones, and the detected BPM is only what the
  // project states.
  if (!audio || !analysed)
    return {stated.bpm.value_or(old_bpm), stated.key.value_or(old_key), QString(), stated.bpm, {}};
  // A failed analysis drops the name's BPM with everything else it found.
  const bool named_bpm = analysed->bpm != ANALYSIS_ERROR &&
                         _bpm_from_filename(QFileInfo(*audio).fileName()).has_value();
  const QString bpm = named_bpm ? analysed->bpm : stated.bpm.value_or(analysed->bpm);
  const QString key = stated.key.value_or(analysed->key);
  // The analysis error is kept only if an erroneous value was chosen; a stated BPM or key hides
  // it.
  const bool failed = bpm == ANALYSIS_ERROR || key == ANALYSIS_ERROR;
  return {bpm, key, *audio, bpm, failed ? analysed->error : QString()};
}

}  // namespace tracknook
