// The BPM menu's corrections of a stored BPM text: double and half tempo, and the three-halves and
// two-thirds steps that put a beat read on a dotted or a triplet grid back on the real one.
#pragma once

#include <QString>
#include <optional>

namespace tracknook {

// The BPM times two, truncated toward zero; none when the text is not a usable tempo.
std::optional<QString> doubled_bpm(const QString& bpm);
// Half the BPM, rounded to the nearest whole number with halves to the even neighbour, at least 1;
// none when the text is not a usable tempo.
std::optional<QString> halved_bpm(const QString& bpm);
// The BPM times 3/2 and times 2/3, rounded as halving is: a tempo read at 2/3 of the truth
// (93 for 140) comes back as 140, which truncating 139.5 would miss.
std::optional<QString> three_halves_bpm(const QString& bpm);
std::optional<QString> two_thirds_bpm(const QString& bpm);

}  // namespace tracknook
