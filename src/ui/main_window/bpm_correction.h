// The BPM menu's corrections: double and half tempo of a stored BPM text.
#pragma once

#include <QString>
#include <optional>

namespace tracknook {

// The BPM times two, truncated toward zero; none when the text is not a usable tempo.
std::optional<QString> doubled_bpm(const QString& bpm);
// Half the BPM, rounded to the nearest whole number with halves to the even neighbour, at least 1;
// none when the text is not a usable tempo.
std::optional<QString> halved_bpm(const QString& bpm);

}  // namespace tracknook
