// The scrolling progress text of the Analyze Audio button, as a pure function of its inputs.
#pragma once

#include <QString>

class QFontMetrics;

namespace tracknook {

// Characters of blank between the end of the scrolling text and its restart.
inline constexpr int ANALYSIS_MARQUEE_GAP = 3;

// The slice of `text` (looped with the gap) that starts `offset` characters in and fits
// `available_width` pixels in `metrics`; at least one character, even when none fits.
QString analysis_marquee_slice(const QString& text, int offset, const QFontMetrics& metrics,
                               int available_width);

}  // namespace tracknook
